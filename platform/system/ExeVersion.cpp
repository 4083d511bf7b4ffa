#include "platform/system/ExeVersion.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The version of this build, in its section.
extern "C" const uint32_t dialmira_version_info[2];
#if defined(__has_attribute) && __has_attribute(retain)
__attribute__((used, retain, section(".dialmira_version"), aligned(4)))
#else
__attribute__((used, section(".dialmira_version"), aligned(4)))
#endif
const uint32_t dialmira_version_info[2] = {(uint32_t(DIALMIRA_VERSION_MAJOR) << 16) | uint32_t(DIALMIRA_VERSION_MINOR),
                                           (uint32_t(DIALMIRA_VERSION_PATCH) << 16) | uint32_t(DIALMIRA_VERSION_TWEAK)};

namespace {
const char* const kVersionSection = ".dialmira_version";

class ElfFile {
public:
    explicit ElfFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) { }
    ~ElfFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // Reads the two version words; returns 0 or an errno code.
    int ReadVersion(uint32_t& ms, uint32_t& ls)
    {
        if (fd_ < 0)
            return errno;
        unsigned char ident[EI_NIDENT];
        if (!readAt(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
            (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
            (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
            return ENOEXEC;
        wide_ = ident[EI_CLASS] == ELFCLASS64;
        swap_ = (ident[EI_DATA] == ELFDATA2LSB) != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

        uint64_t shoff = 0;
        uint32_t shentsize = 0, shnum = 0, shstrndx = 0;
        if (wide_) {
            Elf64_Ehdr h;
            if (!readAt(0, &h, sizeof h))
                return ENOEXEC;
            shoff = fix(h.e_shoff), shentsize = fix(h.e_shentsize), shnum = fix(h.e_shnum);
            shstrndx = fix(h.e_shstrndx);
        } else {
            Elf32_Ehdr h;
            if (!readAt(0, &h, sizeof h))
                return ENOEXEC;
            shoff = fix(h.e_shoff), shentsize = fix(h.e_shentsize), shnum = fix(h.e_shnum);
            shstrndx = fix(h.e_shstrndx);
        }
        if (shoff == 0)
            return ENODATA;
        if (shentsize < (wide_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr)))
            return ENOEXEC;
        Section first;
        if (!section(shoff, shentsize, 0, first))
            return ENOEXEC;
        if (shnum == 0) // more sections than the header field holds
            shnum = uint32_t(first.size);
        if (shstrndx == SHN_XINDEX)
            shstrndx = first.link;
        if (shnum > 1u << 20 || shstrndx >= shnum)
            return ENOEXEC;

        Section names;
        if (!section(shoff, shentsize, shstrndx, names) || names.size > (64u << 20))
            return ENOEXEC;
        std::vector<char> strtab(names.size + 1, '\0');
        if (!readAt(names.offset, strtab.data(), names.size))
            return ENOEXEC;

        for (uint32_t i = 1; i < shnum; ++i) {
            Section s;
            if (!section(shoff, shentsize, i, s))
                return ENOEXEC;
            if (s.name >= names.size || std::strcmp(strtab.data() + s.name, kVersionSection) != 0)
                continue;
            uint32_t words[2];
            if (s.type == SHT_NOBITS || s.size < sizeof words || !readAt(s.offset, words, sizeof words))
                return ENOEXEC;
            ms = fix(words[0]);
            ls = fix(words[1]);
            return 0;
        }
        return ENODATA;
    }

private:
    struct Section {
        uint32_t name = 0, type = 0, link = 0;
        uint64_t offset = 0, size = 0;
    };

    bool readAt(uint64_t offset, void* to, size_t n) { return ::pread(fd_, to, n, off_t(offset)) == ssize_t(n); }

    template <typename T> T fix(T v) const
    {
        if (!swap_)
            return v;
        T r = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            r = T((r << 8) | ((v >> (8 * i)) & 0xFF));
        return r;
    }

    bool section(uint64_t shoff, uint32_t entsize, uint32_t index, Section& s)
    {
        const uint64_t at = shoff + uint64_t(entsize) * index;
        if (wide_) {
            Elf64_Shdr h;
            if (!readAt(at, &h, sizeof h))
                return false;
            s = {fix(h.sh_name), fix(h.sh_type), fix(h.sh_link), fix(h.sh_offset), fix(h.sh_size)};
        } else {
            Elf32_Shdr h;
            if (!readAt(at, &h, sizeof h))
                return false;
            s = {fix(h.sh_name), fix(h.sh_type), fix(h.sh_link), fix(h.sh_offset), fix(h.sh_size)};
        }
        return true;
    }

    int fd_;
    bool wide_ = true;
    bool swap_ = false;
};
} // namespace

int ReadExeVersion(const QString& path, uint32_t& ms, uint32_t& ls) { return ElfFile(path).ReadVersion(ms, ls); }
