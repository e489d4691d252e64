/*
 * Reads and changes single settings in INI text files. Each call reads the whole file into lines
 * again, so nothing is cached between calls. Lookups and writes share FindKey, which returns the
 * key's line and also the place where a new key would go. A write changes or adds lines in memory,
 * then replaces the file through a temporary one, keeping comments and the order of the other
 * lines.
 */
#include "platform/os/OSini.h"

#include "platform/crt/CRTstring.h"
#include "platform/os/OSfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> ReadLines(const char* file, bool* found)
{
    std::vector<std::string> lines;
    *found = false;
    std::string host;
    if (!file || !OS_ResolvePath(file, &host)) return lines;
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return lines;
    *found = true;
    // Carriage returns are dropped, so both line endings read alike. A last line without a newline
    // still counts, while a closing newline adds no empty line.
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF)
    {
        if (c == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (c != '\r')
            line += static_cast<char>(c);
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    return lines;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "[name]" → name; empty result and false for other lines.
bool SectionName(const std::string& line, std::string* name)
{
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyValue(const std::string& line, std::string* key, std::string* value)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    // Splits at the first '=', so "a = b=c" gives "a" and "b=c". A ';' marks a comment only at the
    // start of a line; later in the line it belongs to the value.
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// Index of the line holding key in section, or -1; *sectionEnd receives the
// index after the section's last line (-1 when the section is absent).
long FindKey(const std::vector<std::string>& lines, const char* section, const char* key, long* sectionEnd)
{
    bool inSection = false;
    long found = -1;
    *sectionEnd = -1;
    // For the lines "[A]", "x=1", "[B]" and a missing key y in A, the result is -1 with
    // *sectionEnd 2, so a new entry lands just before "[B]". If a key is repeated, its first line
    // holds.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string name, k, v;
        if (SectionName(lines[i], &name))
        {
            if (inSection) return found;  // the first matching section holds
            inSection = CRT_stricmp(name.c_str(), section) == 0;
            if (inSection) *sectionEnd = static_cast<long>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        *sectionEnd = static_cast<long>(i) + 1;
        if (found < 0 && KeyValue(lines[i], &k, &v) && CRT_stricmp(k.c_str(), key) == 0) found = static_cast<long>(i);
    }
    return found;
}

bool Lookup(const char* section, const char* key, const char* file, std::string* value)
{
    if (!section || !key) return false;
    bool exists;
    std::vector<std::string> lines = ReadLines(file, &exists);
    long end;
    long at = FindKey(lines, section, key, &end);
    if (at < 0) return false;
    std::string k;
    KeyValue(lines[static_cast<size_t>(at)], &k, value);
    // Strips one pair of enclosing quotes, which lets a value keep its outer spaces.
    if (value->size() >= 2 && value->front() == '"' && value->back() == '"') *value = value->substr(1, value->size() - 2);
    return true;
}
}  // namespace

uint32_t OS_GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                    uint32_t size, const char* file)
{
    if (!out || size == 0) return 0;
    std::string value;
    if (!Lookup(section, key, file, &value)) value = defaultValue ? defaultValue : "";
    // size includes the terminator: with size 4, "abcdef" becomes "abc" and the result is 3.
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<uint32_t>(n);
}

int32_t OS_GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file)
{
    std::string value;
    if (!Lookup(section, key, file, &value)) return defaultValue;
    const char* start = value.c_str();
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(start, &end, 10);
    // No digits at the start, as in "x=" or "x=on", gives the default; "12px" gives 12.
    if (end == start) return defaultValue;
    return static_cast<int32_t>(n);
}

bool OS_WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (!section || !key || !file) return false;
    bool exists;
    std::vector<std::string> lines = ReadLines(file, &exists);
    long end;
    long at = FindKey(lines, section, key, &end);
    // A null value is written as an empty one; the key is not removed.
    std::string entry = std::string(key) + "=" + (value ? value : "");
    if (at >= 0)
        lines[static_cast<size_t>(at)] = entry;
    else if (end >= 0)
        lines.insert(lines.begin() + end, entry);
    else
    {
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(entry);
    }

    std::string host;
    OS_ResolvePath(file, &host);
    // Writing beside the target and renaming over it keeps the old file whole if writing fails.
    std::string temp = host + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& line : lines) ok = ok && std::fprintf(f, "%s\r\n", line.c_str()) >= 0;
    // Buffered data may reach the disk only in fclose, so its result counts too. It comes first in
    // the expression so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), host.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
