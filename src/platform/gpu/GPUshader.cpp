// Shader assembler: a line parser for the vs_1_1 / ps.1.1 subset listed in
// GPUshader.h, a flat token encoding of the instruction list, and the two
// GLSL 330 translators. The translators write straight-line code: every
// instruction computes a vec4 into a scratch value and then writes the
// destination's masked components, so co-issued pairs read their sources
// before either writes.

#include "platform/gpu/GPUshader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// One row of the instruction table. The parser takes the source count and the allowed program
// kinds from here, so a new instruction needs a row as well as a case in Expression().
struct OpInfo
{
    const char* name;
    GPU_ShaderOp op;
    // Operands parsed after the destination. It is 0 for tex and texcoord, whose texture stage is
    // the index of the destination register.
    uint8_t sources;
    bool vertex, pixel;
};

// Names are matched whole, so the order of rows does not matter. A name must not contain an
// underscore, because Instruction() cuts the word at underscores to find modifiers before it
// searches here.
const OpInfo s_Ops[] = {
    {"mov", GPU_SOP_MOV, 1, true, true},   {"add", GPU_SOP_ADD, 2, true, true},
    {"sub", GPU_SOP_SUB, 2, true, true},   {"mul", GPU_SOP_MUL, 2, true, true},
    {"mad", GPU_SOP_MAD, 3, true, true},   {"dp3", GPU_SOP_DP3, 2, true, false},
    {"dp4", GPU_SOP_DP4, 2, true, false},  {"rsq", GPU_SOP_RSQ, 1, true, false},
    {"rcp", GPU_SOP_RCP, 1, true, false},  {"min", GPU_SOP_MIN, 2, true, false},
    {"max", GPU_SOP_MAX, 2, true, false},  {"sge", GPU_SOP_SGE, 2, true, false},
    {"m3x3", GPU_SOP_M3X3, 2, true, false}, {"m4x4", GPU_SOP_M4X4, 2, true, false},
    {"lrp", GPU_SOP_LRP, 3, false, true},  {"tex", GPU_SOP_TEX, 0, false, true},
    {"texcoord", GPU_SOP_TEXCOORD, 0, false, true},
};

// Maps the text after "dcl_" to a usage value.
struct Usage
{
    const char* name;
    uint8_t usage;
    // True when one digit may follow the name, as in "texcoord2". For the other usages a digit
    // makes the declaration unknown.
    bool indexed;
};

const Usage s_Usages[] = {
    {"position", GPU_DECLUSAGE_POSITION, false}, {"normal", GPU_DECLUSAGE_NORMAL, false},
    {"color", GPU_DECLUSAGE_COLOR, true},        {"blendweight", GPU_DECLUSAGE_BLENDWEIGHT, false},
    {"blendindices", GPU_DECLUSAGE_BLENDINDICES, false}, {"texcoord", GPU_DECLUSAGE_TEXCOORD, true},
    {"psize", GPU_DECLUSAGE_PSIZE, false},
};

// Recursive-descent parser for a single line. Its methods advance m_Pos through the text and
// return false on the first problem, leaving the message in error. A new object is made for each
// line, so nothing carries over except what was appended to the program.
class LineParser
{
public:
    LineParser(const std::string& line, bool pixel) : m_Text(line), m_Pixel(pixel) {}

    std::string error;

    bool Parse(GPU_ShaderProgram* pProgram);

private:
    // Held by reference, so the string must outlive the parser; passing a temporary would leave it
    // dangling.
    const std::string& m_Text;
    size_t m_Pos = 0;
    bool m_Pixel;

    void SkipSpace()
    {
        // The cast matters: isspace() is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        while (m_Pos < m_Text.size() && isspace((unsigned char)m_Text[m_Pos]))
            m_Pos++;
    }
    // Skips blanks, then consumes c if it is next. On a mismatch the blanks stay consumed but the
    // character does not, so callers can use it to test for optional signs and separators.
    bool Eat(char c)
    {
        SkipSpace();
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == c)
        {
            m_Pos++;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_Pos >= m_Text.size();
    }
    // Reads the longest run of letters, digits and underscores and returns an empty string if
    // there is none. A dot ends the word, so "r0.xyz" yields "r0" and leaves ".xyz" for
    // Components().
    std::string Word()
    {
        SkipSpace();
        size_t start = m_Pos;
        while (m_Pos < m_Text.size() && (isalnum((unsigned char)m_Text[m_Pos]) || m_Text[m_Pos] == '_'))
            m_Pos++;
        return m_Text.substr(start, m_Pos - start);
    }
    // Returns false so that callers can write "return condition || Fail(...)". The first message
    // is kept, so a specific error from an inner method is not replaced by the broader one of its
    // caller.
    bool Fail(const std::string& why)
    {
        if (error.empty())
            error = why;
        return false;
    }
    bool Integer(int32_t* pValue);
    bool ConstIndex(GPU_ShaderOperand* pOperand);
    bool Register(GPU_ShaderOperand* pOperand, bool dest);
    bool Components(GPU_ShaderOperand* pOperand, bool dest);
    bool Decl(const std::string& word, GPU_ShaderProgram* pProgram);
    bool Def(GPU_ShaderProgram* pProgram);
    bool Instruction(std::string word, bool coissue, GPU_ShaderProgram* pProgram);
};

bool LineParser::Integer(int32_t* pValue)
{
    SkipSpace();
    size_t start = m_Pos;
    while (m_Pos < m_Text.size() && isdigit((unsigned char)m_Text[m_Pos]))
        m_Pos++;
    // At most six digits are taken, which keeps atoi() far from overflow; the largest term is
    // 999999.
    if (start == m_Pos || m_Pos - start > 6)
        return Fail("number expected");
    *pValue = atoi(m_Text.substr(start, m_Pos - start).c_str());
    return true;
}

// c[ sum ] where the sum's terms are integers and at most one "a0.x".
bool LineParser::ConstIndex(GPU_ShaderOperand* pOperand)
{
    int32_t total = 0;
    do
    {
        SkipSpace();
        // If fewer than four characters remain, compare() looks at what is left and reports a
        // difference, so no length check is needed.
        if (m_Text.compare(m_Pos, 4, "a0.x") == 0)
        {
            if (pOperand->relative)
                return Fail("a0.x twice");
            pOperand->relative = 1;
            m_Pos += 4;
            // In a do-while loop, continue jumps to the condition, so a '+' after a0.x is still
            // looked for. "c[a0.x + 5 + 2]" ends with relative set and index 7.
            continue;
        }
        int32_t term = 0;
        if (!Integer(&term))
            return false;
        total += term;
    } while (Eat('+'));
    if (!Eat(']'))
        return Fail("']' expected");
    pOperand->index = total;
    return true;
}

// Reads an optional minus sign (sources only) and a register name, and sets the operand's kind and
// index. It checks which names exist in this kind of program and their index range; whether the
// register may be read or written at that place is checked by the callers.
bool LineParser::Register(GPU_ShaderOperand* pOperand, bool dest)
{
    SkipSpace();
    if (!dest && Eat('-'))
        pOperand->negate = 1;
    SkipSpace();
    std::string name = Word();
    int32_t limit = 0;
    // The bracket form exists in vertex programs. The plain form "c12" does not enter here,
    // because Word() returns "c12" as one name; it is handled by the prefix code below.
    if (name == "c" && !m_Pixel && Eat('['))
    {
        pOperand->reg = GPU_SREG_CONST;
        if (!ConstIndex(pOperand))
            return false;
        // With a0.x the final index is not known until the shader runs, so the range check is left
        // to the generated gpu_Rel(), which yields zero outside the array.
        if (!pOperand->relative && pOperand->index >= (int32_t)GPU_VS_CONSTANTS)
            return Fail("constant out of range");
        return true;
    }
    if (name == "oPos")
    {
        pOperand->reg = GPU_SREG_POS;
        return !m_Pixel || Fail("oPos in a pixel program");
    }
    if (name == "oFog" || name == "oPts")
    {
        pOperand->reg = name == "oFog" ? GPU_SREG_FOG : GPU_SREG_PSIZE;
        return !m_Pixel || Fail("output in a pixel program");
    }
    if (name == "a0")
    {
        pOperand->reg = GPU_SREG_ADDR;
        return !m_Pixel || Fail("a0 in a pixel program");
    }
    // Splits a name that ends in a digit at its first digit: "oT3" becomes "oT" and "3". A name
    // without a final digit is all prefix, so digits is empty and the name is rejected below.
    std::string prefix = name.substr(0, name.size() && isdigit((unsigned char)name.back()) ? name.find_first_of("0123456789") : name.size());
    std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 3)
        return Fail("unknown register '" + name + "'");
    pOperand->index = atoi(digits.c_str());
    // limit is one past the highest index for the register file, and it depends on the program
    // kind: r2 is accepted in a vertex program and refused in a pixel program.
    if (prefix == "r")
        pOperand->reg = GPU_SREG_TEMP, limit = m_Pixel ? 2 : 12;
    else if (prefix == "v")
        pOperand->reg = GPU_SREG_INPUT, limit = m_Pixel ? 2 : 16;
    else if (prefix == "c")
        pOperand->reg = GPU_SREG_CONST, limit = m_Pixel ? 8 : (int32_t)GPU_VS_CONSTANTS;
    else if (prefix == "t" && m_Pixel)
        pOperand->reg = GPU_SREG_TEXTURE, limit = 4;
    else if (prefix == "oD" && !m_Pixel)
        pOperand->reg = GPU_SREG_COLOUROUT, limit = 2;
    else if (prefix == "oT" && !m_Pixel)
        pOperand->reg = GPU_SREG_TEXOUT, limit = 4;
    else
        return Fail("unknown register '" + name + "'");
    if (pOperand->index >= limit)
        return Fail("register index out of range in '" + name + "'");
    return true;
}

// Position and colour letters are equivalent, so ".rgb" and ".xyz" give the same indices. Other
// characters return -1.
int ComponentIndex(char c)
{
    switch (c)
    {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

// Parses an optional component list directly after the register, as a write mask for destinations
// and a swizzle for sources. Without a dot the operand keeps the mask and swizzle it was
// constructed with.
bool LineParser::Components(GPU_ShaderOperand* pOperand, bool dest)
{
    if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '.')
        return true;
    m_Pos++;
    std::string comps = Word();
    if (comps.empty() || comps.size() > 4)
        return Fail("bad component list");
    int indices[4];
    for (size_t i = 0; i < comps.size(); i++)
        if ((indices[i] = ComponentIndex(comps[i])) < 0)
            return Fail("bad component '" + comps + "'");
    if (dest)
    {
        pOperand->mask = 0;
        int last = -1;
        for (size_t i = 0; i < comps.size(); i++)
        {
            // Letters must follow the order x, y, z, w without repeats. ".xz" gives mask 1 | 4 =
            // 5, while ".zx" and ".xx" fail.
            if (indices[i] <= last)
                return Fail("write mask out of order");
            last = indices[i];
            pOperand->mask |= (uint8_t)(1 << indices[i]);
        }
        return true;
    }
    // A short swizzle repeats its last letter to fill four places: ".w" becomes wwww and ".xy"
    // becomes xyyy.
    for (int i = 0; i < 4; i++)
        pOperand->swizzle[i] = (uint8_t)indices[i < (int)comps.size() ? i : (int)comps.size() - 1];
    return true;
}

// Handles "dcl_<usage>[digit] vN". Each table name is tried as a prefix and the remainder must be
// empty or, for indexed usages, one digit: "color1" gives the colour usage with index 1.
bool LineParser::Decl(const std::string& word, GPU_ShaderProgram* pProgram)
{
    std::string name = word.substr(4);
    for (const Usage& usage : s_Usages)
    {
        size_t len = strlen(usage.name);
        if (name.compare(0, len, usage.name) != 0)
            continue;
        std::string rest = name.substr(len);
        if (!rest.empty() && (!usage.indexed || rest.size() > 1 || !isdigit((unsigned char)rest[0])))
            continue;
        GPU_ShaderOperand reg;
        // If Register() itself fails, its own message has been stored already, so this text
        // appears when the name was valid but not an input register.
        if (!Register(&reg, true) || reg.reg != GPU_SREG_INPUT)
            return Fail("dcl needs an input register");
        uint8_t index = rest.empty() ? 0 : (uint8_t)(rest[0] - '0');
        if (usage.usage == GPU_DECLUSAGE_TEXCOORD && index > 3)
            return Fail("texture set out of range");
        pProgram->decls.push_back({usage.usage, index, (uint8_t)reg.index});
        return AtEnd() || Fail("text after dcl");
    }
    return Fail("unknown declaration '" + word + "'");
}

// Handles "def cN, a, b, c, d". The values go into the program's defs rather than the instruction
// list, and the pixel translator writes them out ahead of the body.
bool LineParser::Def(GPU_ShaderProgram* pProgram)
{
    GPU_ShaderOperand reg;
    if (!Register(&reg, true) || reg.reg != GPU_SREG_CONST)
        return Fail("def needs a constant register");
    GPU_ShaderDef def{reg.index, {0, 0, 0, 0}};
    for (int i = 0; i < 4; i++)
    {
        if (!Eat(','))
            return Fail("',' expected");
        SkipSpace();
        // strtof() needs a terminated string, which c_str() provides, and its end pointer shows
        // how far to advance. An end equal to the start means that no number was read.
        const char* start = m_Text.c_str() + m_Pos;
        char* end = nullptr;
        def.value[i] = strtof(start, &end);
        if (end == start)
            return Fail("number expected");
        m_Pos += (size_t)(end - start);
        // strtof() stops before a C-style suffix, so the "f" of "0.5f" has to be skipped here or
        // the next comma would not be found.
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == 'f' || m_Text[m_Pos] == 'F'))
            m_Pos++;
    }
    pProgram->defs.push_back(def);
    return AtEnd() || Fail("text after def");
}

// Parses one arithmetic or texture instruction after its first word has been read: modifiers,
// table lookup, destination, sources, then the checks that involve several operands.
bool LineParser::Instruction(std::string word, bool coissue, GPU_ShaderProgram* pProgram)
{
    GPU_ShaderInstr instr;
    instr.coissue = coissue;
    // Modifiers are peeled off from the right until no underscore is left. "mul_x2_sat" sets
    // saturate, then scale2, and leaves "mul" for the table. In a vertex program either modifier
    // is an error.
    for (;;)
    {
        size_t under = word.rfind('_');
        if (under == std::string::npos)
            break;
        std::string mod = word.substr(under + 1);
        if (mod == "sat" && m_Pixel)
            instr.saturate = 1;
        else if (mod == "x2" && m_Pixel)
            instr.scale2 = 1;
        else
            return Fail("unknown modifier '_" + mod + "'");
        word.resize(under);
    }
    const OpInfo* info = nullptr;
    for (const OpInfo& op : s_Ops)
        if (word == op.name)
            info = &op;
    if (!info || !(m_Pixel ? info->pixel : info->vertex))
        return Fail("unknown instruction '" + word + "'");
    instr.op = info->op;
    instr.sourceCount = info->sources;
    if (!Register(&instr.dst, true) || !Components(&instr.dst, true))
        return false;
    bool texOp = info->op == GPU_SOP_TEX || info->op == GPU_SOP_TEXCOORD;
    // The two conditions must agree: tex and texcoord write a t register, and no other instruction
    // may.
    if (texOp != (instr.dst.reg == GPU_SREG_TEXTURE))
        return Fail("bad destination register");
    if (instr.dst.reg == GPU_SREG_INPUT || instr.dst.reg == GPU_SREG_CONST)
        return Fail("destination cannot be written");
    // A mask of 1 is x alone, so "mov a0, c0" without ".x" fails here unless the default mask is
    // already x.
    if (instr.dst.reg == GPU_SREG_ADDR && (info->op != GPU_SOP_MOV || instr.dst.mask != 1))
        return Fail("a0 takes only mov a0.x");
    for (uint8_t i = 0; i < info->sources; i++)
    {
        if (!Eat(','))
            return Fail("',' expected");
        GPU_ShaderOperand& src = instr.src[i];
        if (!Register(&src, false) || !Components(&src, false))
            return false;
        // The comparison relies on the enum placing the output registers from GPU_SREG_POS
        // upwards. Keep that order when adding registers; a0 lies outside that range and is tested
        // by itself.
        bool output = src.reg >= GPU_SREG_POS || src.reg == GPU_SREG_ADDR;
        if (output)
            return Fail("output register read");
    }
    // The matrix operand names the first row and the translator reads the following constants by
    // adding to its index, which requires a fixed constant index.
    if (info->op == GPU_SOP_M3X3 || info->op == GPU_SOP_M4X4)
        if (instr.src[1].reg != GPU_SREG_CONST || instr.src[1].relative)
            return Fail("matrix must be a constant");
    // m3x3 produces three components, so a full mask is cut to xyz and the destination's w keeps
    // its value.
    if (info->op == GPU_SOP_M3X3 && instr.dst.mask == 0xF)
        instr.dst.mask = 0x7;
    // A co-issued instruction is paired with the one before it, so it cannot come first, and
    // vertex programs have no pairs.
    if (coissue && (pProgram->instrs.empty() || !m_Pixel))
        return Fail("'+' without a previous instruction");
    pProgram->instrs.push_back(instr);
    return AtEnd() || Fail("text after instruction");
}

// Parses one line and appends its result to the program. Blank lines succeed without adding
// anything.
bool LineParser::Parse(GPU_ShaderProgram* pProgram)
{
    if (AtEnd())
        return true;
    bool coissue = Eat('+');
    std::string word = Word();
    if (word.empty())
        return Fail("instruction expected");
    // In a pixel program a "dcl_" word falls through to Instruction(), which rejects it as an
    // unknown modifier. In the same way "def" in a vertex program ends as an unknown instruction.
    if (word.compare(0, 4, "dcl_") == 0 && !m_Pixel)
        return Decl(word, pProgram);
    if (word == "def" && m_Pixel)
        return Def(pProgram);
    return Instruction(word, coissue, pProgram);
}

// Splits the text into lines without comments; the first non-empty line is the version.
std::vector<std::string> SplitLines(const char* text, size_t length)
{
    // Starting with one empty string means that the result has at least one line. Blank and
    // comment lines are kept, so an index plus one is the line number used in error messages.
    std::vector<std::string> lines(1);
    bool comment = false;
    // Stops at length or at a zero byte, whichever comes first, so a terminator counted in the
    // length does no harm.
    for (size_t i = 0; i < length && text[i]; i++)
    {
        char c = text[i];
        if (c == '\n')
        {
            lines.emplace_back();
            comment = false;
        }
        else if (c == ';')
            comment = true;
        else if (!comment && c != '\r')
            lines.back() += c;
    }
    return lines;
}

bool IsBlank(const std::string& s)
{
    for (char c : s)
        if (!isspace((unsigned char)c))
            return false;
    return true;
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a]))
        a++;
    while (b > a && isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

} // namespace

// Finds the version line, which fixes the program kind, then runs a parser on each later line and
// stops at the first error. pErrors may be null. On failure pProgram can hold the lines parsed so
// far, so use it after GPU_OK only.
GPU_Result GPU_ParseShader(const char* text, size_t length, GPU_ShaderProgram* pProgram, std::string* pErrors)
{
    *pProgram = GPU_ShaderProgram();
    std::vector<std::string> lines = SplitLines(text, length);
    size_t n = 0;
    while (n < lines.size() && IsBlank(lines[n]))
        n++;
    std::string version = n < lines.size() ? Trim(lines[n]) : std::string();
    if (version == "vs_1_1")
        pProgram->pixel = false;
    else if (version == "ps.1.1" || version == "ps_1_1")
        pProgram->pixel = true;
    else
    {
        if (pErrors)
            *pErrors = "line " + std::to_string(n + 1) + ": version 'vs_1_1' or 'ps.1.1' expected";
        return GPU_E_INVALIDCALL;
    }
    for (size_t i = n + 1; i < lines.size(); i++)
    {
        LineParser parser(lines[i], pProgram->pixel);
        if (!parser.Parse(pProgram))
        {
            if (pErrors)
                *pErrors = "line " + std::to_string(i + 1) + ": " + parser.error;
            return GPU_E_INVALIDCALL;
        }
    }
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Token words: a header word (magic, kind), then the counts, then one run of
// words per declaration, definition and instruction.

namespace
{
const uint32_t c_Magic = 0x4B535000u; // low byte: 0 vertex, 1 pixel

// Packs all of an operand but its index: register kind in bits 0-3, relative 4, negate 5, mask
// 8-11 and two bits per swizzle entry from bit 12. A full mask with the identity swizzle gives
// 0xE4F00 plus the kind bits. UnpackOperand() must use the same positions.
uint32_t PackOperand(const GPU_ShaderOperand& op)
{
    return (uint32_t)op.reg | (uint32_t)op.relative << 4 | (uint32_t)op.negate << 5 | (uint32_t)op.mask << 8 |
           (uint32_t)op.swizzle[0] << 12 | (uint32_t)op.swizzle[1] << 14 | (uint32_t)op.swizzle[2] << 16 |
           (uint32_t)op.swizzle[3] << 18;
}

GPU_ShaderOperand UnpackOperand(uint32_t w, int32_t index)
{
    GPU_ShaderOperand op;
    op.reg = (GPU_ShaderReg)(w & 0xF);
    op.relative = (w >> 4) & 1;
    op.negate = (w >> 5) & 1;
    op.mask = (w >> 8) & 0xF;
    for (int i = 0; i < 4; i++)
        op.swizzle[i] = (w >> (12 + 2 * i)) & 3;
    op.index = index;
    return op;
}
} // namespace

// Writes four header words, then one word per declaration, five per definition and nine per
// instruction. Two declarations and five instructions without definitions take 4 + 2 + 45 = 51
// words. Any change of layout must be repeated in GPU_DecodeShader().
void GPU_EncodeShader(const GPU_ShaderProgram& program, std::vector<uint32_t>* pTokens)
{
    std::vector<uint32_t>& t = *pTokens;
    t.clear();
    t.push_back(c_Magic | (program.pixel ? 1u : 0u));
    t.push_back((uint32_t)program.decls.size());
    t.push_back((uint32_t)program.defs.size());
    t.push_back((uint32_t)program.instrs.size());
    for (const GPU_ShaderDecl& d : program.decls)
        t.push_back((uint32_t)d.usage | (uint32_t)d.usageIndex << 8 | (uint32_t)d.reg << 16);
    for (const GPU_ShaderDef& d : program.defs)
    {
        t.push_back((uint32_t)d.reg);
        // Floats are stored as bit patterns, so decoding restores exactly the same value.
        for (float f : d.value)
            t.push_back(GPU_FloatBits(f));
    }
    for (const GPU_ShaderInstr& in : program.instrs)
    {
        t.push_back((uint32_t)in.op | (uint32_t)in.saturate << 8 | (uint32_t)in.scale2 << 9 |
                    (uint32_t)in.coissue << 10 | (uint32_t)in.sourceCount << 12);
        t.push_back(PackOperand(in.dst));
        t.push_back((uint32_t)in.dst.index);
        // All three source slots are written whatever sourceCount says, which keeps the
        // instruction size fixed for the decoder.
        for (int i = 0; i < 3; i++)
        {
            t.push_back(PackOperand(in.src[i]));
            t.push_back((uint32_t)in.src[i].index);
        }
    }
}

// Rebuilds the program from its token words. No length is passed, so p must point to as many words
// as its counts call for. A false return leaves pProgram unchanged, because the result is built in
// a local first.
bool GPU_DecodeShader(const uint32_t* p, GPU_ShaderProgram* pProgram)
{
    // Clearing the lowest bit lets one comparison accept both program kinds. The limits bound the
    // loops below.
    if (!p || (p[0] & ~1u) != c_Magic || p[1] > 64 || p[2] > 64 || p[3] > 4096)
        return false;
    GPU_ShaderProgram prog;
    prog.pixel = p[0] & 1;
    size_t at = 4;
    // The casts to uint8_t pick single bytes out of the packed word.
    for (uint32_t i = 0; i < p[1]; i++, at++)
        prog.decls.push_back({(uint8_t)p[at], (uint8_t)(p[at] >> 8), (uint8_t)(p[at] >> 16)});
    for (uint32_t i = 0; i < p[2]; i++, at += 5)
    {
        GPU_ShaderDef d{(int32_t)p[at], {}};
        memcpy(d.value, p + at + 1, 16);
        prog.defs.push_back(d);
    }
    for (uint32_t i = 0; i < p[3]; i++, at += 9)
    {
        GPU_ShaderInstr in;
        in.op = (GPU_ShaderOp)(p[at] & 0xFF);
        in.saturate = (p[at] >> 8) & 1;
        in.scale2 = (p[at] >> 9) & 1;
        in.coissue = (p[at] >> 10) & 1;
        in.sourceCount = (p[at] >> 12) & 3;
        in.dst = UnpackOperand(p[at + 1], (int32_t)p[at + 2]);
        for (int s = 0; s < 3; s++)
            in.src[s] = UnpackOperand(p[at + 3 + 2 * s], (int32_t)p[at + 4 + 2 * s]);
        prog.instrs.push_back(in);
    }
    *pProgram = prog;
    return true;
}

// Parses and encodes in one step. If parsing fails, pTokens is left as it was and pErrors, when
// given, has the message.
GPU_Result GPU_AssembleShader(const char* text, size_t length, std::vector<uint32_t>* pTokens, std::string* pErrors)
{
    GPU_ShaderProgram program;
    GPU_Result hr = GPU_ParseShader(text, length, &program, pErrors);
    if (hr != GPU_OK)
        return hr;
    GPU_EncodeShader(program, pTokens);
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// GLSL translation.

namespace
{

std::string Num(int32_t v)
{
    return std::to_string(v);
}

// Gives the GLSL name of a register. It must match the variables declared by the two translators;
// pixel inputs 0 and 1 become gpu_Diffuse and gpu_Specular. A relative constant such as c[a0.x +
// 5] becomes the call "gpu_Rel(a0 + 5)".
std::string RegName(const GPU_ShaderOperand& op, bool pixel)
{
    switch (op.reg)
    {
    case GPU_SREG_TEMP: return "r" + Num(op.index);
    case GPU_SREG_INPUT: return pixel ? (op.index == 0 ? "gpu_Diffuse" : "gpu_Specular") : "v" + Num(op.index);
    case GPU_SREG_CONST:
        if (pixel)
            return "pc[" + Num(op.index) + "]";
        return op.relative ? "gpu_Rel(a0 + " + Num(op.index) + ")" : "c[" + Num(op.index) + "]";
    case GPU_SREG_ADDR: return "a0";
    case GPU_SREG_TEXTURE: return "t" + Num(op.index);
    case GPU_SREG_POS: return "oPos";
    case GPU_SREG_COLOUROUT: return "oD" + Num(op.index);
    case GPU_SREG_TEXOUT: return "oT" + Num(op.index);
    case GPU_SREG_FOG: return "oFog";
    case GPU_SREG_PSIZE: return "oPts";
    }
    return "?";
}

std::string Source(const GPU_ShaderOperand& op, bool pixel)
{
    static const char c_Comp[] = "xyzw";
    std::string s = RegName(op, pixel);
    // The identity swizzle is left out to keep the text short.
    if (op.swizzle[0] != 0 || op.swizzle[1] != 1 || op.swizzle[2] != 2 || op.swizzle[3] != 3)
    {
        s += '.';
        for (int i = 0; i < 4; i++)
            s += c_Comp[op.swizzle[i]];
    }
    // The parentheses let callers append ".xyz" or put an operator in front: "r0 - (-r1)" stays
    // valid, where bare signs would form "--".
    return op.negate ? "(-" + s + ")" : s;
}

// Returns the right-hand side as a vec4 expression, before scaling, clamping and masking, which
// Write() adds. Scalar results are spread over all four components so that any mask picks up the
// value.
std::string Expression(const GPU_ShaderInstr& in, bool pixel, int index)
{
    std::string a = Source(in.src[0], pixel), b = Source(in.src[1], pixel), c = Source(in.src[2], pixel);
    switch (in.op)
    {
    case GPU_SOP_MOV: return a;
    case GPU_SOP_ADD: return a + " + " + b;
    case GPU_SOP_SUB: return a + " - " + b;
    case GPU_SOP_MUL: return a + " * " + b;
    case GPU_SOP_MAD: return a + " * " + b + " + " + c;
    case GPU_SOP_DP3: return "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
    case GPU_SOP_DP4: return "vec4(dot(" + a + ", " + b + "))";
    // The x is taken after the swizzle: for "rsq r0, r1.w" the text is "r1.wwww.x", which reads w.
    case GPU_SOP_RSQ: return "vec4(gpu_Rsq(" + a + ".x))";
    case GPU_SOP_RCP: return "vec4(gpu_Rcp(" + a + ".x))";
    case GPU_SOP_MIN: return "min(" + a + ", " + b + ")";
    case GPU_SOP_MAX: return "max(" + a + ", " + b + ")";
    // The comparison yields a bvec4, and the vec4 constructor turns it into 1.0 or 0.0 for each
    // component.
    case GPU_SOP_SGE: return "vec4(greaterThanEqual(" + a + ", " + b + "))";
    case GPU_SOP_LRP: return a + " * " + b + " + (vec4(1.0) - " + a + ") * " + c;
    case GPU_SOP_M3X3:
    case GPU_SOP_M4X4:
    {
        int rows = in.op == GPU_SOP_M3X3 ? 3 : 4;
        const char* sw = rows == 3 ? ".xyz" : "";
        std::string out = "vec4(";
        // One dot product per row, taken from consecutive constants: with c4 as the matrix, m4x4
        // reads c[4] to c[7]. For m3x3 the fourth component is filled with 0.0.
        for (int r = 0; r < 4; r++)
        {
            if (r)
                out += ", ";
            if (r < rows)
                out += "dot(" + a + sw + ", c[" + Num(in.src[1].index + r) + "]" + sw + ")";
            else
                out += "0.0";
        }
        return out + ")";
    }
    case GPU_SOP_TEX: return "gpu_Sample" + Num(in.dst.index) + "()";
    case GPU_SOP_TEXCOORD: return "vec4(clamp(gpu_TexCoord[" + Num(in.dst.index) + "].xyz, 0.0, 1.0), 1.0)";
    case GPU_SOP_NOP: break;
    }
    (void)index;
    return "vec4(0.0)";
}

// Produces the assignment for one instruction. value is the name of the scratch variable that
// Body() has already filled, so nothing here reads the source registers again.
std::string Write(const GPU_ShaderInstr& in, bool pixel, const std::string& value)
{
    static const char c_Comp[] = "xyzw";
    std::string dst = RegName(in.dst, pixel);
    if (in.dst.reg == GPU_SREG_ADDR)
        return "    a0 = int(floor(" + value + ".x));\n";
    // These two are floats in the generated code, so they take one component and no mask.
    if (in.dst.reg == GPU_SREG_FOG || in.dst.reg == GPU_SREG_PSIZE)
        return "    " + dst + " = " + value + ".x;\n";
    std::string v = value;
    // Scaling comes before the clamp: 0.7 with _x2 becomes 1.4 and is then limited to 1.0. The
    // reverse order would let values up to 2.0 through.
    if (in.scale2)
        v = "(" + v + ") * 2.0";
    // Texels (every texture format holds 0..1) and clamped coordinates need
    // no clamp of their own.
    const bool inRange = (in.op == GPU_SOP_TEX || in.op == GPU_SOP_TEXCOORD) && !in.scale2;
    // Pixel results are kept in -1..1, or 0..1 with _sat. Vertex results are not clamped here.
    if (pixel && !inRange)
        v = in.saturate ? "clamp(" + v + ", 0.0, 1.0)" : "clamp(" + v + ", -1.0, 1.0)";
    if (in.dst.mask == 0xF)
        return "    " + dst + " = " + v + ";\n";
    std::string comps;
    for (int i = 0; i < 4; i++)
        if (in.dst.mask & (1 << i))
            comps += c_Comp[i];
    // The same component list is used on both sides, so mask 5 gives "r0.xz = (p0).xz;" and the
    // other components keep their values.
    return "    " + dst + "." + comps + " = (" + v + ")." + comps + ";\n";
}

// Emits each instruction, or co-issued pair, in its own braces so that the names p0 and p1 can be
// declared again every time.
std::string Body(const GPU_ShaderProgram& program)
{
    std::string body;
    const auto& ins = program.instrs;
    for (size_t i = 0; i < ins.size(); i++)
    {
        // Looks one instruction ahead, because the coissue flag sits on the second of the pair.
        bool pair = i + 1 < ins.size() && ins[i + 1].coissue;
        if (pair)
        {
            body += "    { vec4 p0 = " + Expression(ins[i], program.pixel, 0) + ";\n";
            body += "      vec4 p1 = " + Expression(ins[i + 1], program.pixel, 1) + ";\n";
            body += Write(ins[i], program.pixel, "p0");
            body += Write(ins[i + 1], program.pixel, "p1");
            body += "    }\n";
            // The second instruction was written with the first, so the loop must step over it.
            i++;
            continue;
        }
        body += "    { vec4 p0 = " + Expression(ins[i], program.pixel, 0) + ";\n";
        body += Write(ins[i], program.pixel, "p0");
        body += "    }\n";
    }
    return body;
}

} // namespace

// Builds the complete vertex shader: constant block, inputs, outputs, helper functions, zeroed
// registers, the body, and the conversion to the GL outputs. The array size 192 occurs in both the
// block and gpu_Rel() and must be changed in both.
std::string GPU_TranslateVertexShader(const GPU_ShaderProgram& program)
{
    std::string s = "#version 330 core\n"
                    "layout(std140) uniform GPU_VSConstants { vec4 c[192]; vec4 gpu_HalfPixel; vec4 gpu_Viewport; };\n";
    bool used[16] = {};
    // Masking with 15 keeps the index inside the array. The register number becomes the attribute
    // location, so the usage in the declaration plays no part in this text.
    for (const GPU_ShaderDecl& d : program.decls)
        used[d.reg & 15] = true;
    // An input read without a declaration reads the default attribute (0, 0, 0, 1).
    for (const GPU_ShaderInstr& in : program.instrs)
        for (int i = 0; i < in.sourceCount; i++)
            if (in.src[i].reg == GPU_SREG_INPUT)
                used[in.src[i].index & 15] = true;
    for (int i = 0; i < 16; i++)
        if (used[i])
            s += "layout(location = " + Num(i) + ") in vec4 v" + Num(i) + ";\n";
    // Registers get initial values because GLSL locals start undefined and a masked write sets
    // just some components. gpu_Rsq and gpu_Rcp return the bit pattern of positive infinity for
    // zero instead of dividing by it.
    s += "out vec4 gpu_vD0;\nout vec4 gpu_vD1;\nout vec4 gpu_vT0;\nout vec4 gpu_vT1;\nout vec4 gpu_vT2;\n"
         "out vec4 gpu_vT3;\nout float gpu_vFog;\n"
         "vec4 gpu_Rel(int i) { return (i >= 0 && i < 192) ? c[i] : vec4(0.0); }\n"
         "float gpu_Rsq(float x) { x = abs(x); return x == 0.0 ? uintBitsToFloat(0x7F800000u) : inversesqrt(x); }\n"
         "float gpu_Rcp(float x) { return x == 0.0 ? uintBitsToFloat(0x7F800000u) : (x == 1.0 ? 1.0 : 1.0 / x); }\n"
         "void main() {\n"
         "    int a0 = 0;\n"
         "    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0);\n"
         "    vec4 r6 = vec4(0.0), r7 = vec4(0.0), r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n"
         "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oD0 = vec4(1.0), oD1 = vec4(0.0);\n"
         "    vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0), oT1 = oT0, oT2 = oT0, oT3 = oT0;\n"
         "    float oFog = 1.0, oPts = 1.0;\n";
    // The body goes between the register declarations it uses and the closing code that reads the
    // o registers. There the offsets are multiplied by oPos.w so that they survive the perspective
    // divide; with w = 1, a depth of 0.25 becomes 2 * 0.25 - 1 = -0.5.
    s += Body(program);
    // Depth 0..1 to -1..1, y down to y up (in a texture's rows; the window's
    // run the other way), and the half-pixel move of pixel centres.
    s += "    gl_Position = vec4(oPos.x + oPos.w * gpu_HalfPixel.x, gpu_HalfPixel.z * (-oPos.y + oPos.w * gpu_HalfPixel.y) + oPos.w * gpu_HalfPixel.w,\n"
         "                       2.0 * oPos.z - oPos.w, oPos.w);\n"
         "    gl_PointSize = oPts;\n"
         "    gpu_vD0 = clamp(oD0, 0.0, 1.0); gpu_vD1 = clamp(oD1, 0.0, 1.0);\n"
         "    gpu_vT0 = oT0; gpu_vT1 = oT1; gpu_vT2 = oT2; gpu_vT3 = oT3;\n"
         "    gpu_vFog = clamp(oFog, 0.0, 1.0);\n"
         "}\n";
    return s;
}

// Builds a function, not a whole shader. Its result is what r0 holds after the last instruction,
// clamped to 0..1.
std::string GPU_TranslatePixelShader(const GPU_ShaderProgram& program)
{
    // Texture loads call gpu_SampleN() and the constants come from
    // gpu_PixelConstants(); the fragment program around the body defines
    // those functions for the draw's state (see GPUprogram.cpp).
    std::string s = "vec4 gpu_PixelProgram() {\n"
                    "    vec4 pc[8] = gpu_PixelConstants();\n"
                    "    vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n"
                    "    vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n";
    // These assignments follow the load of pc, so a def overrides the value supplied for the same
    // constant.
    for (const GPU_ShaderDef& d : program.defs)
    {
        // With a one-digit register and four ten-digit numbers the line is 138 characters, which
        // fits. Printing the bits avoids decimal rounding: 0.5 is written as 1056964608u.
        char buf[160];
        snprintf(buf, sizeof buf, "    pc[%d] = vec4(uintBitsToFloat(%uu), uintBitsToFloat(%uu), uintBitsToFloat(%uu), uintBitsToFloat(%uu));\n",
                 d.reg, GPU_FloatBits(d.value[0]), GPU_FloatBits(d.value[1]), GPU_FloatBits(d.value[2]),
                 GPU_FloatBits(d.value[3]));
        s += buf;
    }
    s += Body(program);
    s += "    return clamp(r0, 0.0, 1.0);\n}\n";
    return s;
}
