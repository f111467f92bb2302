/*
 * Implements the file interface on POSIX calls. OpenRead hands out a TPosixReadFile that owns its
 * descriptor and reads at offsets with pread. WriteAtomically writes a per-process temporary file
 * beside the target, syncs it, renames it over the target and then syncs the folder. Files()
 * returns the current implementation, which starts as the single system instance and can be
 * swapped with SetFiles.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class TPosixReadFile final : public IReadFile {
public:
    TPosixReadFile(int fd, int64_t size) : Fd(fd), FileSize(size) {}
    ~TPosixReadFile() override { close(Fd); }
    TPosixReadFile(const TPosixReadFile&) = delete;
    TPosixReadFile& operator=(const TPosixReadFile&) = delete;

    int64_t Size() const override { return FileSize; }

    // Loops because pread may return fewer bytes than asked, and retries on EINTR. A zero return
    // means the file ended early, so the call fails: asking 100 bytes at offset 950 of a 1000-byte
    // file gets 50, then 0, and returns false.
    bool ReadAt(void* to, size_t count, int64_t at) override
    {
        auto* p = static_cast<uint8_t*>(to);
        while (count > 0) {
            const ssize_t got = pread(Fd, p, count, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            count -= size_t(got);
            at += got;
        }
        return true;
    }

private:
    int Fd;
    int64_t FileSize;
};

// The folder to sync after the rename: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A temporary file of this process next to the target. A stale one with the
// same name can only be left by a dead process that had our id.
int CreateTempFile(const std::string& temp, mode_t mode)
{
    // O_EXCL makes creation fail on an existing name; a stale file is unlinked and creation is
    // tried once more, and a second failure returns -1.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) {
        unlink(temp.c_str());
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

class TPosixFiles final : public IFiles {
public:
    std::unique_ptr<IReadFile> OpenRead(const std::string& path, std::string& error) override
    {
        // O_NONBLOCK keeps the open itself from waiting, as on a pipe with no writer.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = std::strerror(errno);
            return nullptr;
        }
        struct stat st = {};
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            // When fstat fails, st stays zeroed, S_ISDIR is false and fstat's errno is reported.
            error = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
            close(fd);
            return nullptr;
        }
        // Anything but a plain file reports size 0.
        return std::make_unique<TPosixReadFile>(fd, S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0);
    }

    bool ReadWhole(const std::string& path, std::vector<uint8_t>& data) override
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        // Cleared only after the open succeeds, so a file that cannot be opened leaves data as it
        // was.
        data.clear();
        uint8_t chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            data.insert(data.end(), chunk, chunk + got);
        // The result is true unless fread hit a read error.
        const bool ok = !std::ferror(file);
        std::fclose(file);
        return ok;
    }

    bool Missing(const std::string& path) override
    {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            return false;
        // Only these two errors count as absent; a denied stat (EACCES) counts as present.
        return errno == ENOENT || errno == ENOTDIR;
    }

    bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& data,
                         bool (*beforeReplace)(const std::string&)) override
    {
        const mode_t mode = 0666; // narrowed by the umask, as for any new file
        struct stat st;
        // An existing regular file's permission bits are copied to the temporary file; otherwise
        // it gets 0666 narrowed by the umask.
        const bool keepMode = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        const std::string temp = path + ".tmp-" + std::to_string(getpid());
        const int fd = CreateTempFile(temp, mode);
        if (fd < 0)
            return false;
        if (keepMode)
            fchmod(fd, st.st_mode & 07777);
        bool ok = WriteAll(fd, data.data(), data.size()) && fsync(fd) == 0;
        // close is evaluated before ok, so the descriptor is closed even after a failed write or
        // sync.
        ok = close(fd) == 0 && ok;
        if (ok && beforeReplace)
            ok = beforeReplace(temp);
        if (ok)
            ok = std::rename(temp.c_str(), path.c_str()) == 0;
        // On any failure the temporary file is removed and the target is untouched.
        if (!ok) {
            unlink(temp.c_str());
            return false;
        }
        // The rename itself must survive a power cut too.
        const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is ignored, and the write still counts as done.
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }

    bool MakeFolder(const std::string& path) override
    {
        if (mkdir(path.c_str(), 0777) == 0)
            return true;
        struct stat st;
        // An existing directory counts as success; an existing plain file of that name gives
        // false.
        return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool Remove(const std::string& path) override { return unlink(path.c_str()) == 0 || errno == ENOENT; }

    bool ListFolder(const std::string& path, std::vector<std::string>& names) override
    {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return false;
        names.clear();
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            // Entries are checked with stat on the joined path, so symbolic links to plain files
            // are listed and links to folders are skipped.
            if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                names.push_back(name);
        }
        closedir(dir);
        return true;
    }
};

TPosixFiles SystemFiles;
IFiles* CurrentFiles = &SystemFiles;

} // namespace

IFiles& Files() { return *CurrentFiles; }
// Null restores the system implementation.
void SetFiles(IFiles* files) { CurrentFiles = files ? files : &SystemFiles; }
