// libquelbpod.so exports the C calls of its public header and nothing else.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads the whole file into memory; a file that cannot be opened gives an empty vector, so the
// parser below finds no ELF magic and returns no names.
std::vector<char> fileBytes(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies a T out of the bytes at any offset, aligned or not; if the T would run past the end, it
// returns a value-initialized T instead of reading out of range.
template <class T> T at(const std::vector<char> &bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Names the library defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::vector<char> &elf)
{
    std::set<std::string> names;
    const auto header = at<Elf64_Ehdr>(elf, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // Visits every section header, stepping by e_shentsize as the file states it rather than by
    // sizeof(Elf64_Shdr).
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const auto section = at<Elf64_Shdr>(elf, header.e_shoff + i * header.e_shentsize);
        if (section.sh_type != SHT_DYNSYM || section.sh_entsize == 0)
            continue;
        // The dynamic symbol section's sh_link gives the index of the section that holds its name
        // strings.
        const auto strings = at<Elf64_Shdr>(elf, header.e_shoff + section.sh_link * header.e_shentsize);
        // Entry 0 of a symbol table is the reserved null symbol, so counting starts at 1.
        for (size_t k = 1; k < section.sh_size / section.sh_entsize; ++k) {
            const auto symbol = at<Elf64_Sym>(elf, section.sh_offset + k * section.sh_entsize);
            // Undefined symbols are imports the library needs, not names it defines; a name offset
            // beyond the string table is skipped too.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size)
                continue;
            names.insert(std::string(elf.data() + strings.sh_offset + symbol.st_name));
        }
    }
    return names;
}

std::set<std::string> headerNames(const std::vector<char> &header)
{
    std::set<std::string> names;
    const std::string text(header.begin(), header.end());
    // Matches a line that begins with QUELBPOD_API and captures the identifier just before the
    // first opening parenthesis, so "\nQUELBPOD_API int32_t SetMode(" yields SetMode; [^(;] keeps
    // a match from running across a semicolon into the next declaration.
    const std::regex declaration(R"(\nQUELBPOD_API[^(;]*?\b([A-Za-z_]\w*)\s*\()");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), declaration); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1]);
    return names;
}

TEST(LibraryExports, TheDynamicSymbolTableHoldsExactlyThePublicHeadersCalls)
{
    const auto exported = definedDynamicSymbols(fileBytes(QUELBPOD_LIBRARY));
    const auto declared = headerNames(fileBytes(QUELBPOD_HEADER));
    // Without this floor, a header that parses to nothing and a library that cannot be read would
    // give two empty sets that compare equal.
    ASSERT_GT(declared.size(), 100u);
    EXPECT_EQ(exported, declared);
}

} // namespace
