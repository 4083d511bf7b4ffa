#pragma once
// The version a build carries in its executable, the stand-in of a version
// resource: two 32-bit words, Major:Minor and Release:Build, in an ELF
// section ".dialmira_version" of their own, in the file's byte order. Any
// copy of the program can be asked for its version without running it.

#include <QString>

#include <cstdint>

// Reads the two version words of an ELF file (32 or 64 bits, either byte
// order). Returns 0, or an errno code: the file's own open error, ENOEXEC
// for a file that is not ELF or is damaged, ENODATA when it has no version.
int ReadExeVersion(const QString& path, uint32_t& ms, uint32_t& ls);
