#pragma once
// The base library's exception family, thrown by value. The type tells the
// kind of failure; the object carries the text and, for files, the path and
// the error codes.

#include <cstdint>

namespace ixo
{

/// An object counted by references (file devices are; a file exception keeps
/// its device alive).
class RefCounted
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~RefCounted() = default;
};

class Exception
{
public:
    /// Keeps at most 4095 characters of text (null gives an empty text).
    explicit Exception(const char* text);
    const char* GetText() const { return m_Text; }

protected:
    Exception() { m_Text[0] = 0; }
    char m_Text[4096];
};

class MemoryException : public Exception
{
public:
    explicit MemoryException(const char* text = "There is not enough memory!") : Exception(text) {}
};

/// File error codes.
enum : int32_t
{
    FILE_ERROR_EXISTS = 0,
    FILE_ERROR_NOT_FOUND = 1,
    FILE_ERROR_PATH_NOT_FOUND = 2,
    FILE_ERROR_DIRECTORY_UNRESOLVED = 3,
    FILE_ERROR_TOO_MANY_OPEN = 4,
    FILE_ERROR_ACCESS_DENIED = 5,
    FILE_ERROR_DISK_FULL = 6,
    FILE_ERROR_NOT_READY = 7,
    FILE_ERROR_UNKNOWN = 9,
};

/// The text of a file error code ("Unknown error" for codes outside the table).
const char* FileErrorText(int32_t code);

struct FileException : public Exception
{
    /// text becomes: text, " - Virtual Path: ", virtualPath (cut at 4095 in all).
    /// device may be null; a reference is taken on it.
    FileException(const char* text, const char* virtualPath, const char* devicePath, RefCounted* device,
                  int32_t code, uint32_t systemError);
    FileException(const FileException& other);
    FileException& operator=(const FileException& other);
    ~FileException();

    char m_VirtualPath[256];
    char m_DevicePath[256];
    RefCounted* m_pDevice;
    int32_t m_Code;
    uint32_t m_SystemError;
};

struct FileNotFoundException : public FileException
{
    using FileException::FileException;
};

struct FileExistsException : public FileException
{
    using FileException::FileException;
};

}  // namespace ixo
