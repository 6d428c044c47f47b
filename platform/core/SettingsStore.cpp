/*
 * Holds settings in memory as sections of typed values and keeps them in step with one text file.
 * Opening parses the file into a map; reads look values up there and convert between numbers and
 * texts where that is possible. Each change marks the store dirty and goes through one common step
 * that saves at once or, inside a batch, leaves the save to the end of the outermost batch. Saving
 * rewrites the whole file from the map, so what the formatter writes must be readable by the
 * parser. A process-wide pointer selects the store in use, with a built-in one as fallback.
 */
#include "platform/core/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Paths.h"

namespace {
// Folds A to Z only and ignores the locale, so the order of the maps does not depend on the user's
// language.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A whole decimal number in 32 bits: -2147483648 to 4294967295.
bool ParseInt32(const std::string& text, std::uint32_t& out)
{
    const std::string s = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i == s.size())
        return false;
    // The limit is tested after each digit, so v never exceeds 32 bits before the next
    // multiplication and cannot overflow 64 bits.
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (negative) {
        if (v > 0x80000000ull)
            return false;
        // Stores the two's complement form: -5 becomes 4294967291, which reads back as -5 once
        // cast to a signed 32-bit number. out is written only on success.
        out = static_cast<std::uint32_t>(0x100000000ull - v);
    } else {
        out = static_cast<std::uint32_t>(v);
    }
    return true;
}

// Writes the form ParseQuoted reads back. Line ends, control bytes and bytes from 0x7F up are
// escaped, so a value stays on one line and the file stays plain ASCII: the byte 0xE9 becomes
// \xE9.
void AppendQuoted(std::string& out, const std::string& s)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& s, std::size_t& pos, std::string& out)
{
    // The opening quote is skipped without a test, so the caller must have checked it. A false
    // result means the text ended before a closing quote.
    out.clear();
    ++pos;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return false;
        const char e = s[pos++];
        switch (e) {
            case '\\':
            case '"':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                // Takes exactly two hex digits, so a letter or digit after them is ordinary text:
                // \x41B gives 4 * 16 + 1 = 65, the letter A, and then B. Without two digits the \x
                // is kept as written.
                if (pos + 1 < s.size() && HexDigit(s[pos]) >= 0 && HexDigit(s[pos + 1]) >= 0) {
                    out += static_cast<char>(HexDigit(s[pos]) * 16 + HexDigit(s[pos + 1]));
                    pos += 2;
                } else {
                    out += "\\x";
                }
                break;
            default:  // a lone backslash, as in a hand-typed path
                out += '\\';
                out += e;
        }
    }
    return false;
}

// Tells whether a name can be written without quotes and still read back the same. Blanks at
// either end would be trimmed by Parse, and an empty name could not be told from a missing one.
bool PlainText(const std::string& s, const char* forbidden)
{
    if (s.empty() || IsBlank(s.front()) || IsBlank(s.back()))
        return false;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || std::strchr(forbidden, ch))
            return false;
    }
    return true;
}

// Reads pairs of hex digits separated by commas, with blanks allowed around each pair: "01, ff"
// gives the bytes 1 and 255.
bool ParseBinary(const std::string& text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            return out.empty();  // "hex:" alone is an empty value
        if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        out += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
        i += 2;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            return true;
        if (text[i++] != ',')
            return false;
    }
}

// Null means the built-in store is in use. An installed store is not owned.
CSettingsStore* s_current = nullptr;

CSettingsStore& Builtin()
{
    static CSettingsStore s_builtin;
    return s_builtin;
}
}  // namespace

// Orders names as unsigned bytes after folding ASCII case, so the result is the same whether char
// is signed or not. A name sorts before longer names that begin with it, which puts the section ""
// first, as Format needs.
bool CSettingsStore::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]);
        const char y = LowerAscii(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string CSettingsStore::FilePathFor(const std::string& registryKey, const std::string& appName)
{
    return JoinPath(JoinPath(UserConfigFolder(), registryKey), appName + ".ini");
}

std::string CSettingsStore::NormalSection(const std::string& section)
{
    std::string out;
    out.reserve(section.size());
    for (const char c : section) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

bool CSettingsStore::Open(const std::string& path)
{
    // Clears what belongs to the previous file, including unsaved changes, before reading. The
    // batch count stays, so a batch open across this call still ends correctly.
    m_strPath = path;
    m_sections.clear();
    m_nSkippedLines = 0;
    m_skipped.clear();
    m_strReadText.clear();
    m_bBackupDue = false;
    m_bReadFailed = false;
    m_bDirty = false;

    struct stat st;
    // Only a missing file counts as an empty store. Other errors fall through to ReadFile, whose
    // failure blocks later saves.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;  // no settings yet
    std::string text;
    if (!ReadFile(path, text)) {
        m_bReadFailed = true;
        return false;
    }
    m_nSkippedLines = Parse(text);
    if (m_nSkippedLines > 0) {
        // The original text is kept in memory until the first save, when Flush writes it to the
        // backup.
        m_strReadText = std::move(text);
        m_bBackupDue = true;
    }
    return true;
}

// Reads a regular file of at most kMaxFileSize bytes. Anything else (a pipe
// or device would block or never end) is refused before it is opened.
bool CSettingsStore::ReadFile(const std::string& path, std::string& text) const
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxFileSize)
        return false;
    // Non-blocking, in case the name was replaced by a pipe meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Checks the opened file itself, because the path may have come to name another file since the
    // first stat.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        ok = text.size() <= kMaxFileSize;  // grown since the check
    }
    ::close(fd);
    return ok;
}

// Works line by line, carrying the current section along. Values before the first header go to the
// section "". Blank lines and comments are passed over without being counted as skipped.
int CSettingsStore::Parse(const std::string& text)
{
    m_sections.clear();
    m_skipped.clear();
    int skipped = 0;
    int number = 0;
    std::string line;
    // Counts every unreadable line but keeps only the first ones, each cut to a fixed length, so a
    // damaged file cannot fill memory with its report.
    const auto skip = [&] {
        ++skipped;
        if (m_skipped.size() < kMaxSkippedLinesKept)
            m_skipped.push_back({number, line.substr(0, kMaxSkippedTextKept)});
    };
    std::string section;
    bool valid = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // Accepts files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;

        if (line[0] == '[') {
            std::string name;
            std::size_t i = 1;
            bool ok;
            if (i < line.size() && line[i] == '"') {
                ok = ParseQuoted(line, i, name) && i < line.size() && line[i] == ']';
            } else {
                const std::size_t close = line.find(']', i);
                ok = close != std::string::npos;
                if (ok) {
                    name = Trim(line.substr(i, close - i));
                    i = close;
                }
            }
            // Here i is at the closing bracket; anything but blanks after it makes the header
            // unreadable.
            ok = ok && Trim(line.substr(i + 1)).empty();
            valid = ok;
            if (ok)
                section = NormalSection(name);
            else
                skip();
            continue;
        }

        // Without this, values under a bad header would land in the section before it. Skipping
        // lasts until the next readable header.
        if (!valid) {  // the values of an unreadable section header
            skip();
            continue;
        }
        std::string name;
        std::size_t i = 0;
        if (line[0] == '"') {
            if (!ParseQuoted(line, i, name)) {
                skip();
                continue;
            }
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i >= line.size() || line[i] != '=') {
                skip();
                continue;
            }
        } else {
            i = line.find('=');
            if (i == std::string::npos || i == 0) {
                skip();
                continue;
            }
            name = Trim(line.substr(0, i));
        }
        const std::string raw = Trim(line.substr(i + 1));
        // The form decides the kind: 42 is an integer, "42" a text and hex:2a one byte. What fits
        // none of these is a bare text, so 4294967296, too large for 32 bits, is kept as text. A
        // broken quoted or hex: value is skipped instead of becoming a bare text.
        Value v;
        if (!raw.empty() && raw[0] == '"') {
            std::size_t q = 0;
            if (!ParseQuoted(raw, q, v.text) || !Trim(raw.substr(q)).empty()) {
                skip();
                continue;
            }
            v.kind = Value::kString;
        } else if (raw.compare(0, 4, "hex:") == 0) {
            if (!ParseBinary(raw.substr(4), v.text)) {
                skip();
                continue;
            }
            v.kind = Value::kBinary;
        } else if (ParseInt32(raw, v.n)) {
            v.kind = Value::kInt;
        } else {
            v.kind = Value::kString;
            v.text = raw;
        }
        // The section is created only when a value has been read, so a header alone leaves nothing
        // behind. A section that appears twice is merged under its first spelling.
        Section& sec = m_sections[section];
        if (sec.name.empty())
            sec.name = section;
        // When a name is repeated, the last line wins.
        sec.values[name] = {name, std::move(v)};
    }
    return skipped;
}

std::string CSettingsStore::Format() const
{
    std::string out =
        "; Settings. Numbers are written bare, texts in double quotes with C escapes,\n"
        "; binary data as hex:xx,xx. Values above the first [section] belong to the\n"
        "; application itself.\n";
    // The application's own values (section "") sort first and need no header.
    for (const auto& [key, sec] : m_sections) {
        if (sec.values.empty())
            continue;
        if (!key.empty()) {
            out += '\n';
            out += '[';
            // A plain name must not hold a closing bracket, where Parse would end the header, or a
            // quote.
            if (PlainText(sec.name, "]\""))
                out += sec.name;
            else
                AppendQuoted(out, sec.name);
            out += "]\n";
        }
        for (const auto& [vkey, entry] : sec.values) {
            const std::string& name = entry.first;
            const Value& v = entry.second;
            // An equals sign would split the name too early, and a leading ; # or [ would make the
            // line a comment or a header, so such names are quoted.
            if (PlainText(name, "=\"") && name[0] != ';' && name[0] != '#' && name[0] != '[')
                out += name;
            else
                AppendQuoted(out, name);
            out += '=';
            switch (v.kind) {
                case Value::kInt:
                    // Written as signed, so 4294967295 goes out as -1; both stand for the same 32
                    // bits.
                    out += std::to_string(static_cast<std::int32_t>(v.n));
                    break;
                case Value::kString:
                    // Texts are quoted even when simple, so the text 42 does not come back as an
                    // integer.
                    AppendQuoted(out, v.text);
                    break;
                case Value::kBinary: {
                    static const char kHex[] = "0123456789abcdef";
                    out += "hex:";
                    for (std::size_t b = 0; b < v.text.size(); ++b) {
                        const auto c = static_cast<unsigned char>(v.text[b]);
                        if (b)
                            out += ',';
                        out += kHex[c >> 4];
                        out += kHex[c & 15];
                    }
                    break;
                }
            }
            out += '\n';
        }
    }
    return out;
}

// The pointer leads into the map and is good only until the value or its section is removed.
const CSettingsStore::Value* CSettingsStore::Find(const std::string& section, const std::string& entry) const
{
    const auto s = m_sections.find(NormalSection(section));
    if (s == m_sections.end())
        return nullptr;
    const auto v = s->second.values.find(entry);
    return v == s->second.values.end() ? nullptr : &v->second.second;
}

bool CSettingsStore::HasValue(const std::string& section, const std::string& entry) const
{
    return Find(section, entry) != nullptr;
}

int CSettingsStore::GetProfileInt(const std::string& section, const std::string& entry, int nDefault) const
{
    const Value* v = Find(section, entry);
    if (!v)
        return nDefault;
    std::uint32_t n = 0;
    if (v->kind == Value::kInt)
        n = v->n;
    else if (v->kind != Value::kString || !ParseInt32(v->text, n))
        return nDefault;
    return static_cast<std::int32_t>(n);
}

std::string CSettingsStore::GetProfileString(const std::string& section, const std::string& entry,
                                             const std::string& strDefault) const
{
    const Value* v = Find(section, entry);
    if (!v || v->kind == Value::kBinary)
        return strDefault;
    if (v->kind == Value::kInt)
        return std::to_string(static_cast<std::int32_t>(v->n));
    // Texts written when the program's texts were code page 1252 read as UTF-8.
    return ValidUtf8(v->text);
}

bool CSettingsStore::GetProfileBinary(const std::string& section, const std::string& entry,
                                      std::vector<unsigned char>& data) const
{
    const Value* v = Find(section, entry);
    if (!v || v->kind != Value::kBinary)
        return false;
    data.assign(v->text.begin(), v->text.end());
    return true;
}

// Common path of the three write methods. A false result means the save failed; the value is still
// set in memory.
bool CSettingsStore::Put(const std::string& section, const std::string& entry, Value value)
{
    const std::string name = NormalSection(section);
    Section& sec = m_sections[name];
    // A new section takes the spelling given here; one that already has values keeps its own.
    if (sec.values.empty())
        sec.name = name;
    auto it = sec.values.find(entry);
    if (it == sec.values.end())
        sec.values.emplace(entry, std::make_pair(entry, std::move(value)));
    else
        it->second.second = std::move(value);
    return Changed();
}

bool CSettingsStore::WriteProfileInt(const std::string& section, const std::string& entry, int nValue)
{
    Value v;
    v.kind = Value::kInt;
    v.n = static_cast<std::uint32_t>(nValue);
    return Put(section, entry, std::move(v));
}

bool CSettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                        const std::string& value)
{
    Value v;
    v.kind = Value::kString;
    v.text = value;
    return Put(section, entry, std::move(v));
}

bool CSettingsStore::WriteProfileBinary(const std::string& section, const std::string& entry,
                                        const void* data, std::size_t count)
{
    Value v;
    v.kind = Value::kBinary;
    if (count)
        v.text.assign(static_cast<const char*>(data), count);
    return Put(section, entry, std::move(v));
}

bool CSettingsStore::DeleteValue(const std::string& section, const std::string& entry)
{
    const auto s = m_sections.find(NormalSection(section));
    // Nothing to delete counts as success and does not touch the file.
    if (s == m_sections.end() || s->second.values.erase(entry) == 0)
        return true;
    // Must come after the erase: the section is dropped with its last value, so no empty ones stay
    // in the map.
    if (s->second.values.empty())
        m_sections.erase(s);
    return Changed();
}

bool CSettingsStore::DeleteSection(const std::string& section)
{
    const std::string name = NormalSection(section);
    const NoCaseLess less;
    const auto same = [&less](const std::string& a, const std::string& b) {
        return !less(a, b) && !less(b, a);
    };
    bool any = false;
    // Scans the whole map because a section and those below it need not be neighbours: "FMS1 x"
    // sorts between "FMS1" and "FMS1\Preferences", as a blank comes before a backslash.
    for (auto it = m_sections.begin(); it != m_sections.end();) {
        const std::string& key = it->first;
        // An empty name matches every section. Otherwise a backslash must follow the prefix, so
        // deleting FMS1 removes FMS1\Preferences but leaves FMS10.
        const bool below =
            name.empty() || same(key, name) ||
            (key.size() > name.size() && key[name.size()] == '\\' && same(key.substr(0, name.size()), name));
        if (below) {
            it = m_sections.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any ? Changed() : true;
}

bool CSettingsStore::Changed()
{
    // Set before saving and cleared by Flush only on success, so a later Flush or change tries
    // again to write what is in memory.
    m_bDirty = true;
    return m_nBatch > 0 ? true : Flush();
}

bool CSettingsStore::EndBatch()
{
    // With two nested batches the inner end takes the count from 2 to 1 and returns true without
    // saving; the outer one takes it to 0 and saves. Without an open batch this just saves pending
    // changes.
    if (m_nBatch > 0 && --m_nBatch > 0)
        return true;
    return m_bDirty ? Flush() : true;
}

bool CSettingsStore::Flush()
{
    if (m_strPath.empty()) {
        m_bDirty = false;
        return true;
    }
    if (m_bReadFailed)  // what is there was never read: it is not ours to replace
        return false;
    const std::size_t slash = m_strPath.find_last_of('/');
    // A slash at position 0 means the file is in the root folder, and no slash means the current
    // one; neither needs creating.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(m_strPath.substr(0, slash)))
        return false;
    // Lines dropped as unreadable are lost from the file once it is written:
    // the file as it was goes aside first.
    if (m_bBackupDue) {
        // If the backup cannot be written, the settings file is left alone and the backup stays
        // due for the next attempt.
        if (!WriteFileAtomically(GetBackupPath(), m_strReadText.data(), m_strReadText.size()))
            return false;
        m_bBackupDue = false;
        m_strReadText.clear();
        m_strReadText.shrink_to_fit();
    }
    const std::string text = Format();
    if (!WriteFileAtomically(m_strPath, text.data(), text.size()))
        return false;
    m_bDirty = false;
    return true;
}

bool CProfileBatch::End()
{
    if (m_bEnded)
        return true;
    // Set first so that the destructor does not end the batch again, which would close an
    // enclosing batch too early.
    m_bEnded = true;
    return m_store.EndBatch();
}

CSettingsStore& ProfileStore()
{
    return s_current ? *s_current : Builtin();
}

// A null result means the built-in store was in use; passing it back restores that. The installed
// store must outlive its use here.
CSettingsStore* SetProfileStore(CSettingsStore* store)
{
    CSettingsStore* prev = s_current;
    s_current = store;
    return prev;
}

bool OpenProfileStore(const std::string& registryKey, const std::string& appName)
{
    // The built-in store becomes current even if Open fails; settings then start empty and changes
    // stay in memory.
    s_current = nullptr;
    return Builtin().Open(CSettingsStore::FilePathFor(registryKey, appName));
}
