/*
 * Checks two points where separate parts of the program meet: texts registered by number and shown
 * in message boxes, and progress callbacks passed on to whichever handler is installed.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/LoadCallbacks.h"  // the same hook types, declared twice
#include "platform/core/MessageBox.h"
#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"
#include "support/ScriptedMessageBox.h"

namespace {
// Must stay above kSecond: objects in one file are constructed in order of declaration, and the
// first text registered for 64001 is the one that counts.
const CStringTableBlock kFirst{{64001, "The selected path is not valid"}, {64002, "Degree \xC2\xB0"}};
const CStringTableBlock kSecond{{64001, "a second text for the same number"}};

// Writes the three kinds of call into one list, so the test can compare their order as well as
// their values.
class CRecordingProgress : public IProgressHandler {
public:
    std::vector<std::string> calls;
    int SetFileProgress(int done) override
    {
        calls.push_back("file " + std::to_string(done));
        return 0;
    }
    int SetTotalProgress(int done) override
    {
        calls.push_back("total " + std::to_string(done));
        return 0;
    }
    void SetStatusStr(const std::string& text, int where) override
    {
        calls.push_back("status " + std::to_string(where) + " " + text);
    }
};
}  // namespace

TEST(StringTable, MessageBoxByNumberShowsTheFirstRegisteredText)
{
    EXPECT_EQ(LoadString(64001), "The selected path is not valid");
    EXPECT_EQ(LoadString(64002), "Degree \xC2\xB0");
    EXPECT_FALSE(HasString(64003));
    // An unknown number gives an empty text, so HasString is needed to tell it from an entry that
    // is really empty.
    EXPECT_EQ(LoadString(64003), "");
    CScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(MdnMessageBox(64001, MB_YESNO | MB_ICONQUESTION, 4107), IDNO);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The selected path is not valid");
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_YESNO | MB_ICONQUESTION});
    EXPECT_EQ(boxes.Boxes()[0].helpId, 4107u);
}

TEST(Progress, CallbacksReachTheInstalledHandlerOnly)
{
    // The loader takes the callbacks by address.
    const FileProgressFn file = SetFileProgress;
    const TotalProgressFn total = SetTotalProgress;
    const StatusStrFn status = SetStatusStr;
    file(1);  // no handler: nothing happens
    CRecordingProgress rec;
    IProgressHandler* prev = SetProgressHandler(&rec);
    file(37);
    total(3);
    status("Loading", 0);
    // A null text must reach the handler as an empty string, hence the entry that ends in a blank.
    status(nullptr, 1);
    // Installing a handler returns the one it replaces. Once rec is out, the call with 5 must
    // leave no entry.
    EXPECT_EQ(SetProgressHandler(prev), &rec);
    file(5);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"file 37", "total 3", "status 0 Loading", "status 1 "}));
}
