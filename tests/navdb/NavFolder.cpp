/*
 * Writes the database folders the tests load and records what a load reports. The callbacks carry
 * no context argument, so they reach the recording object through one static pointer. The last
 * CLoadLog built owns that pointer and a destructor clears it, so logs must not overlap.
 */
#include "NavFolder.h"

#include <gtest/gtest.h>

#include "NavDbBuilder.h"

CLoadLog* CLoadLog::s_current = nullptr;

CNavFolder::CNavFolder(const std::string& description)
{
    CNavDbDescription desc;
    std::string error;
    EXPECT_TRUE(ParseNavDbDescription(description, desc, error)) << error;
    EXPECT_TRUE(WriteNavDbFolder(desc, m_dir.Path(), error, &m_files)) << error;
}

void CLoadLog::OnFile(int percent)
{
    CLoadLog* log = s_current;
    log->fileProgress.push_back(percent);
    // The call is already recorded here, so the size is its 1-based number.
    if (log->cancelAtFileProgress > 0 &&
        static_cast<int>(log->fileProgress.size()) == log->cancelAtFileProgress)
        log->cancel = 1;
}

void CLoadLog::OnTotal(int percent)
{
    s_current->totalProgress.push_back(percent);
}

void CLoadLog::OnStatus(const char* text, int line)
{
    CLoadLog* log = s_current;
    const std::string t = text;
    (line == 1 ? log->status1 : log->status0).push_back(t);
    if (!log->cancelOnStatus.empty() && t.rfind(log->cancelOnStatus, 0) == 0)
        log->cancel = 1;
    if (line == 0 && log->onStatus)
        log->onStatus(t);
}

void FlipByte(const std::string& path, std::size_t offset)
{
    std::vector<unsigned char> bytes = ReadAllBytes(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] ^= 0xFF;
    WriteAllBytes(path, bytes);
}
