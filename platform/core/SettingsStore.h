#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The program's settings, kept the way a registry keeps them: sections
// ("FMS1\Preferences"; "" is the application key itself) holding named
// integer, text and binary values. Section and value names compare without
// regard to ASCII case; repeated, leading and trailing backslashes of a
// section name are ignored.
//
// The store lives in one text file (see FilePathFor). Every write goes to
// the file at once, through a temporary file that is renamed into place; a
// CProfileBatch groups many writes into one. A missing value reads as the
// default given; so does a value the file held in a form that could not be
// read (such lines are skipped on load, and the file as it was is copied to
// GetBackupPath() before it is first written again).
//
// Only a regular file is read. A file that exists but cannot be read (no
// permission, too large, not a regular file) is never written over: values
// written afterwards stay in memory.
class CSettingsStore {
public:
    // A line of the file that could not be understood: its number (from 1)
    // and its text.
    struct SkippedLine {
        int number = 0;
        std::string text;
    };

    // A store with no file: writes stay in memory.
    CSettingsStore() = default;
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // The file of an application's settings: UserConfigFolder()/registryKey/appName.ini.
    static std::string FilePathFor(const std::string& registryKey, const std::string& appName);

    // Binds the store to a file and reads it. A missing file is an empty
    // store; later writes create the file and its folder. A file that exists
    // but cannot be read gives an empty store and false, and ReadFailed().
    bool Open(const std::string& path);
    const std::string& GetFilePath() const { return m_strPath; }
    // The last Open found a file it could not read; the file is left alone.
    bool ReadFailed() const { return m_bReadFailed; }
    // Lines of the file that could not be understood at the last Open, and
    // the first kMaxSkippedLinesKept of them.
    int GetSkippedLines() const { return m_nSkippedLines; }
    const std::vector<SkippedLine>& GetSkippedLineTexts() const { return m_skipped; }
    // Where the file as it was read goes before it is written over, when it
    // had lines that could not be understood.
    std::string GetBackupPath() const { return m_strPath + ".bak"; }

    // Integer values; a text that is a whole decimal number reads as that
    // number. Values are 32 bits wide: an unsigned 4294967295 reads as -1.
    int GetProfileInt(const std::string& section, const std::string& entry, int nDefault) const;
    // Text values; an integer value reads as its decimal text.
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& strDefault = std::string()) const;
    // Binary values; false (and data untouched) when there is none.
    bool GetProfileBinary(const std::string& section, const std::string& entry,
                          std::vector<unsigned char>& data) const;
    bool HasValue(const std::string& section, const std::string& entry) const;

    // Each returns whether the value reached the file (true for a store without file).
    bool WriteProfileInt(const std::string& section, const std::string& entry, int nValue);
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                            std::size_t count);
    bool DeleteValue(const std::string& section, const std::string& entry);
    // Removes the section with its values and every section below it.
    bool DeleteSection(const std::string& section);

    // Writes are held back while a batch is open and saved when the
    // outermost batch ends; returns whether that save succeeded.
    void BeginBatch() { ++m_nBatch; }
    bool EndBatch();
    // Writes the file now; false leaves the previous file as it was (always
    // so after a failed read).
    bool Flush();

    // The file's text for the current contents.
    std::string Format() const;
    // Replaces the contents by those of a file's text; returns the number of
    // lines skipped as unreadable.
    int Parse(const std::string& text);

    // The longest settings file read.
    static constexpr std::size_t kMaxFileSize = 4u << 20;
    static constexpr std::size_t kMaxSkippedLinesKept = 100;
    static constexpr std::size_t kMaxSkippedTextKept = 200;

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Value {
        enum Kind { kInt, kString, kBinary } kind = kString;
        std::uint32_t n = 0;
        std::string text;  // kString; the bytes for kBinary
    };
    struct Section {
        std::string name;                                                         // as first written
        std::map<std::string, std::pair<std::string, Value>, NoCaseLess> values;  // key -> (name, value)
    };

    static std::string NormalSection(const std::string& section);
    const Value* Find(const std::string& section, const std::string& entry) const;
    bool Put(const std::string& section, const std::string& entry, Value value);
    bool Changed();
    bool ReadFile(const std::string& path, std::string& text) const;

    std::map<std::string, Section, NoCaseLess> m_sections;
    std::string m_strPath;
    int m_nSkippedLines = 0;
    std::vector<SkippedLine> m_skipped;
    std::string m_strReadText;  // the file as read, until it is backed up
    bool m_bBackupDue = false;
    bool m_bReadFailed = false;
    int m_nBatch = 0;
    bool m_bDirty = false;
};

// Groups the writes of a scope into one save of the file.
class CProfileBatch {
public:
    explicit CProfileBatch(CSettingsStore& store) : m_store(store) { m_store.BeginBatch(); }
    ~CProfileBatch()
    {
        if (!m_bEnded)
            m_store.EndBatch();
    }
    CProfileBatch(const CProfileBatch&) = delete;
    CProfileBatch& operator=(const CProfileBatch&) = delete;
    // Ends the batch early and tells whether the save succeeded.
    bool End();

private:
    CSettingsStore& m_store;
    bool m_bEnded = false;
};

// The program's settings store. Until one is opened or installed this is a
// store without file, so nothing reaches the user's configuration by accident.
CSettingsStore& ProfileStore();
// Installs a store (null restores the built-in one); returns the previous one.
CSettingsStore* SetProfileStore(CSettingsStore* store);
// Opens the built-in store on the file of FilePathFor and makes it current.
bool OpenProfileStore(const std::string& registryKey, const std::string& appName);
