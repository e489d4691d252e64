#pragma once
// Writes the AI files: instance, model, variables (".ova"), function
// (".ofc") and dynamic-function table (".ttt") files, in either byte order,
// in their container form or their speed-mode stream form (variable ids in
// place of names, no debug or comment blocks, a binary table).

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

/// A node as stored: category and parameter are ids, not rows.
struct AiNode
{
    int32_t value = 0;
    int16_t param = 0;
    uint8_t flags = 0;
    uint8_t category = 0;
};

/// One variable. words: the dimension words (none when elements is 1), then
/// the elements, each as the type stores it (one word per 4 bytes; a 64-bit
/// value as its low word, then its high word).
struct AiVariable
{
    std::string name;           ///< 30-byte field, zero-padded
    uint16_t type = 0x21;
    uint16_t flags = 0;         ///< flags byte, reserved byte
    uint32_t elementWord = 1;   ///< bits 0-29 element count, 30-31 dimensions
    std::vector<uint32_t> words;
    int64_t offset = -1;        ///< override of the packed offset, for bad files
};

struct AiVars
{
    uint32_t header = 0;
    std::vector<AiVariable> variables;
    uint32_t initTracks[5] = {0, 0, 0, 0, 0};
    bool events = false;                ///< write the event procedure list
    std::vector<uint32_t> eventProcs;   ///< function key per event number (0: none)
    /// Names and comments of the skipped block (container form only).
    std::vector<std::pair<std::string, std::string>> notes;
    int64_t idCount = -1;               ///< override of C, for bad files
    int64_t entryBytes = -1;            ///< override of S, for bad files
    int64_t bufferBytes = -1;           ///< override of the init buffer size, for bad files
};

struct AiFunction
{
    uint32_t localSize = 0;
    std::vector<AiNode> nodes;  ///< the end node is not added
    uint32_t debugRecords = 0;  ///< 8-byte records of the debug block (container form)
    std::string data;           ///< string constants
    int64_t nodeBytes = -1;     ///< override of N, for bad files
    int64_t dataLength = -1;    ///< override of L, for bad files
};

struct AiModelEntry
{
    uint32_t key;
    std::string extension;  ///< 4 bytes as stored: ".ova", ".ofc", ".ttt"
};

struct AiDynFunction
{
    int32_t id = 0;
    uint32_t model = 0;
    uint32_t file = 0;
    int32_t returnType = 0;
    std::vector<int32_t> paramTypes;
    int64_t nbParam = -1;  ///< override of NBParam, for bad files
};

struct AiTable
{
    int version = 1;
    std::vector<AiDynFunction> entries;
};

class AiWriter
{
public:
    explicit AiWriter(bool bigEndian = false, bool streamForm = false) : m_BigEndian(bigEndian), m_Stream(streamForm) {}

    std::string Instance(uint32_t modelKey, uint32_t varsKey) const;
    std::string Model(const std::vector<AiModelEntry>& entries) const;
    std::string Vars(const AiVars& vars) const;
    std::string Function(const AiFunction& function) const;
    /// Text in the container form; in the stream form the entry count, then
    /// per entry ID, model, file, parameter count, return type and the
    /// parameter types as words.
    std::string Table(const AiTable& table) const;

    /// The id of a variable name: the checksum of its 30-byte field.
    static uint32_t VariableId(const std::string& name);
    /// The 30-byte name field.
    static std::string NameField(const std::string& name);

private:
    void Word(std::string& out, uint32_t value) const;
    void Half(std::string& out, uint16_t value) const;
    bool m_BigEndian;
    bool m_Stream;
};

}  // namespace contentkit
