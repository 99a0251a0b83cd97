#pragma once
// The one way the programs open a file by name: only a regular file is used,
// and the open never waits. A FIFO or device chosen in a file dialog, or
// planted under a scratch name, is refused as if it could not be opened,
// before it is opened: opening one may block the window for good, or act on
// the device. Pure C++, so the file modules without widgets use it too.
namespace quelb::toolkit {

enum class OpenFor {
    Read,
    Replace, // created when missing, emptied once known to be a regular file
    Append,  // created when missing
};

enum class Links {
    Follow, // a file the user chose
    Refuse, // a scratch name in a folder others may write to
};

// The descriptor (close-on-exec), or -1 when the file is missing, not a
// regular file or cannot be opened for the purpose. The name is looked at
// before the open and the descriptor after it: both must be the same regular
// file.
int OpenRegularFile(const char *path, OpenFor purpose, Links links);

} // namespace quelb::toolkit
