/*
 * Runs argument lists through the parser and compares the resulting level and the message boxes
 * shown on the way. The level starts at -1 and each argument overwrites it, but a box shown for an
 * earlier argument still counts.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/CommandLineInt.h"
#include "support/ScriptedMessageBox.h"

namespace {
const std::string kHelp =
    " Arguments for MDN will be natural number(non zero). \n"
    " 1-5 will write an error log file to /data/meridane/MDNErr/. \n If there's no such folder, \n"
    " it'll make one for you.\n"
    "The name of log file will be the time when MDN runs. ";
const std::string kInvalid = " Invalid Arguments! \n _H or _h for help\n";
}  // namespace

TEST(CommandLineInt, EachParameterKind)
{
    struct Case {
        std::vector<std::string> args;
        int level;
        std::vector<std::string> boxes;
    };
    // Text is read up to its first non-digit, so "4x" gives 4 and "abc" gives 0. Above 5 the box
    // appears but the number is kept, held at the int maximum if too large; 0 and -2 pass without
    // a box.
    const Case cases[] = {
        {{}, -1, {}},
        {{"3"}, 3, {}},
        {{"5"}, 5, {}},
        {{"4x"}, 4, {}},
        {{"0"}, 0, {}},
        {{"-2"}, -2, {}},
        {{"abc"}, 0, {}},
        {{"7"}, 7, {kInvalid}},
        {{"99999999999"}, 2147483647, {kInvalid}},
        {{"_help"}, 0, {kHelp}},
        {{"_H"}, 0, {kHelp}},
        {{"_x"}, 0, {}},
        {{"2", "9"}, 9, {kInvalid}},  // the last one decides
        {{"9", "2"}, 2, {kInvalid}},
        {{"3", "abc"}, 0, {}},
    };
    for (const Case& c : cases) {
        CScriptedMessageBox boxes;
        CCommandLineInt cmd("/data/meridane/");
        cmd.ParseCommandLine(c.args);
        const std::string name = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(cmd.m_nLevel, c.level) << name;
        // Stops here on a mismatch, since the loop below indexes both lists by the expected count.
        ASSERT_EQ(boxes.Boxes().size(), c.boxes.size()) << name;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(boxes.Boxes()[i].text, c.boxes[i]) << name;
            EXPECT_EQ(boxes.Boxes()[i].flags & MB_TYPEMASK, unsigned{MB_OK}) << name;
        }
    }
}
