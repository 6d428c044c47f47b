/*
 * Checks the HTML manual by plain string searches, without parsing its markup. Both tests read the
 * whole file afresh through ReadText and share nothing but its path. One follows the id, href and
 * src attributes to anchors and to files on disk, the other looks for set phrases within a single
 * paragraph.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kManual = std::string(MDN_MANUAL_DIR) + "/MDN_25_8_Users_Manual.html";

// A file that cannot be opened gives an empty string, not an error, so it is for the caller to
// check.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values of an attribute (double-quoted) throughout a text.
std::vector<std::string> AttributeValues(const std::string& html, const std::string& attribute)
{
    std::vector<std::string> out;
    // The leading space keeps "id" from matching the end of a longer name such as data-id, so an
    // attribute counts only when a space precedes it.
    const std::string key = " " + attribute + "=\"";
    for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        const std::size_t end = html.find('"', start);
        if (end == std::string::npos)
            break;
        out.push_back(html.substr(start, end - start));
    }
    return out;
}

TEST(Manual, EveryLinkResolves)
{
    const std::string html = ReadText(kManual);
    ASSERT_FALSE(html.empty()) << kManual;
    std::set<std::string> anchors;
    for (const std::string& id : AttributeValues(html, "id"))
        EXPECT_TRUE(anchors.insert(id).second) << "anchor twice: " << id;
    const std::vector<std::string> links = AttributeValues(html, "href");
    EXPECT_FALSE(links.empty());
    for (const std::string& link : links) {
        if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0 || link.rfind("mailto:", 0) == 0)
            continue;
        const std::size_t hash = link.find('#');
        // Without a # the whole link is the file. For "a.html#x" only the file a.html is checked,
        // not its anchor; for "#x" the file part is empty and x must be among the ids.
        const std::string file = link.substr(0, hash);
        if (!file.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(MDN_MANUAL_DIR) + "/" + file)) << link;
        } else if (hash != std::string::npos) {
            EXPECT_TRUE(anchors.count(link.substr(hash + 1))) << "no anchor for " << link;
        }
    }
    for (const std::string& image : AttributeValues(html, "src"))
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(MDN_MANUAL_DIR) + "/" + image)) << image;
}

// The paragraph on the session bus method says, beside the 20 seconds a
// call may wait, that a caller whose own timeout ended first is still
// served, so that calling again adds a second route.
TEST(Manual, BusParagraphSaysACallerThatGaveUpIsStillServed)
{
    const std::string html = ReadText(kManual);
    const std::size_t method = html.find("SaveFPlanString");
    ASSERT_NE(method, std::string::npos);
    const std::size_t start = html.rfind("<p>", method);
    const std::size_t end = html.find("</p>", method);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string paragraph = html.substr(start, end - start);
    // The phrases below may be wrapped over two lines in the manual, where a search with plain
    // spaces would miss them.
    for (char& c : paragraph)
        if (c == '\n')
            c = ' ';
    for (const char* said : {"20 seconds", "shorter timeout", "the route is still built", "a second time"})
        EXPECT_NE(paragraph.find(said), std::string::npos) << said;
}

}  // namespace
