/*
 * Fills the fixed text buffers of the exceptions and keeps the reference count of the device that
 * a file exception points to. Text is held in arrays inside the object, so copying it needs no
 * allocation of its own. The device pointer is the one shared resource, and constructor, copy,
 * assignment and destructor together keep its count balanced.
 */
#include "base/core/Exception.h"

#include <cstdio>
#include <cstring>

namespace ixo
{
namespace
{
void CopyCut(char* out, size_t size, const char* text)
{
    // A null text becomes empty, and a longer one is cut but still terminated: a 300-character
    // path keeps its first 255 characters in a 256-byte buffer.
    std::snprintf(out, size, "%s", text ? text : "");
}
}  // namespace

Exception::Exception(const char* text)
{
    CopyCut(m_Text, sizeof(m_Text), text);
}

const char* FileErrorText(int32_t code)
{
    switch (code)
    {
    case FILE_ERROR_EXISTS: return "File already exists";
    case FILE_ERROR_NOT_FOUND: return "File not found";
    case FILE_ERROR_PATH_NOT_FOUND: return "Path not found";
    case FILE_ERROR_DIRECTORY_UNRESOLVED: return "Virtual path not found";
    case FILE_ERROR_TOO_MANY_OPEN: return "Too many open files";
    case FILE_ERROR_ACCESS_DENIED: return "Access denied";
    case FILE_ERROR_DISK_FULL: return "Disk is full";
    case FILE_ERROR_NOT_READY: return "Device not ready";
    default: return "Unknown error";
    }
}

FileException::FileException(const char* text, const char* virtualPath, const char* devicePath, RefCounted* device,
                             int32_t code, uint32_t systemError)
    : m_pDevice(device), m_Code(code), m_SystemError(systemError)
{
    CopyCut(m_VirtualPath, sizeof(m_VirtualPath), virtualPath);
    CopyCut(m_DevicePath, sizeof(m_DevicePath), devicePath);
    // m_VirtualPath must be filled before this, since the message quotes the cut copy and not the
    // argument.
    std::snprintf(m_Text, sizeof(m_Text), "%s - Virtual Path: %s", text ? text : "", m_VirtualPath);
    if (m_pDevice) m_pDevice->AddRef();
}

FileException::FileException(const FileException& other) : Exception(other), m_pDevice(other.m_pDevice)
{
    std::memcpy(m_VirtualPath, other.m_VirtualPath, sizeof(m_VirtualPath));
    std::memcpy(m_DevicePath, other.m_DevicePath, sizeof(m_DevicePath));
    m_Code = other.m_Code;
    m_SystemError = other.m_SystemError;
    if (m_pDevice) m_pDevice->AddRef();
}

FileException& FileException::operator=(const FileException& other)
{
    if (this == &other) return *this;
    // The new device is referenced before the old one is released, so a device shared by both
    // objects cannot drop to zero in between.
    if (other.m_pDevice) other.m_pDevice->AddRef();
    if (m_pDevice) m_pDevice->Release();
    Exception::operator=(other);
    std::memcpy(m_VirtualPath, other.m_VirtualPath, sizeof(m_VirtualPath));
    std::memcpy(m_DevicePath, other.m_DevicePath, sizeof(m_DevicePath));
    m_pDevice = other.m_pDevice;
    m_Code = other.m_Code;
    m_SystemError = other.m_SystemError;
    return *this;
}

FileException::~FileException()
{
    if (m_pDevice) m_pDevice->Release();
}

}  // namespace ixo
