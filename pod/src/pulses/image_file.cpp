/*
 * Locates the shared library's own folder and reads a size-limited firmware image from it.
 */
#include "pulses/image_file.h"

#include <dlfcn.h>
#include <fstream>
#include <system_error>

namespace quelb::pulses {

std::filesystem::path libraryFolder()
{
    Dl_info info{};
    // dladdr on this function's own address names the file of the loaded library, not the program;
    // on failure the folder stays empty.
    if (::dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path{} : library.parent_path();
}

std::optional<std::vector<uint8_t>> readImageFile(const std::filesystem::path &folder, const char *name)
{
    // An empty folder is refused rather than joined, which would make the name relative to the
    // current directory.
    if (folder.empty())
        return std::nullopt;
    const std::filesystem::path path = folder / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxImageFileSize ||
        error)
        return std::nullopt;
    // The size is checked again on what is read, in case the file grew.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return std::nullopt;
    // One byte beyond the limit is read, so a file that grew past 8192 bytes shows as a gcount
    // above it; a short read sets only eof and fail, not bad.
    std::vector<uint8_t> image(kMaxImageFileSize + 1);
    in.read(reinterpret_cast<char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (in.bad() || static_cast<size_t>(in.gcount()) > kMaxImageFileSize)
        return std::nullopt;
    image.resize(static_cast<size_t>(in.gcount()));
    return image;
}

} // namespace quelb::pulses
