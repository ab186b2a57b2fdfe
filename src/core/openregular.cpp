#include "openregular.h"

#include "bilingual.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return Bilingual{"dossier", "folder"}.chosen();
    if (S_ISFIFO(mode))
        return Bilingual{"tube nommé", "named pipe"}.chosen();
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Bilingual{"périphérique", "device"}.chosen();
    if (S_ISSOCK(mode))
        return Bilingual{"socket", "socket"}.chosen();
    return Bilingual{"type de fichier inconnu", "unknown file type"}.chosen();
}

} // namespace

namespace OpenRegular {

std::string describeError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Bilingual{"fichier introuvable", "file not found"}.chosen();
    case EACCES:
    case EPERM:
        return Bilingual{"lecture non autorisée", "permission denied"}.chosen();
    case ELOOP:
        return Bilingual{"trop de liens symboliques", "too many symbolic links"}.chosen();
    case EIO:
        return Bilingual{"erreur de lecture du disque", "disk read error"}.chosen();
    case ENAMETOOLONG:
        return Bilingual{"nom trop long", "name too long"}.chosen();
    default:
        return Bilingual{"erreur système %1", "system error %1"}.filled({std::to_string(error)});
    }
}

Opened open(const std::string &path) {
    Opened result;
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        const int error = path.empty() ? ENOENT : errno;
        result.missing = error == ENOENT || error == ENOTDIR;
        result.failure = describeError(error);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.notRegular = true;
        result.failure = kindOf(status.st_mode);
        return result;
    }
    // O_NONBLOCK: should the name have been swapped for a pipe since stat(), open() still
    // returns at once, and fstat() below tells what was really opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result.missing = error == ENOENT;
        result.failure = describeError(error);
        return result;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.notRegular = true;
        result.failure = kindOf(status.st_mode);
        ::close(fd);
        return result;
    }
    result.descriptor = fd;
    return result;
}

} // namespace OpenRegular

namespace PathBytes {

std::string joined(std::string_view argument, std::string_view folder) {
    if (!argument.empty() && argument.front() == '/')
        return std::string(argument);
    return std::string(folder) + '/' + std::string(argument);
}

std::string absolute(std::string_view argument) {
    if (!argument.empty() && argument.front() == '/')
        return std::string(argument);
    // Grown until the folder fits: its length has no fixed bound.
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string(argument);
        buffer.resize(buffer.size() * 2);
    }
    return joined(argument, buffer.data());
}

std::string commandLinePath(std::string_view argument) {
    if (argument.empty())
        return {};
    const std::string path = absolute(argument);
    std::vector<std::string_view> segments;
    const std::string_view whole(path);
    for (std::size_t start = 0; start <= whole.size();) {
        std::size_t end = whole.find('/', start);
        if (end == std::string_view::npos)
            end = whole.size();
        const std::string_view segment = whole.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string cleaned;
    for (const std::string_view segment : segments) {
        cleaned += '/';
        cleaned += segment;
    }
    if (cleaned.empty() || path.back() == '/')
        cleaned += '/';
    return cleaned;
}

} // namespace PathBytes
