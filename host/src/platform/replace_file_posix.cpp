/*
 * Writes whole files through a temporary file made by mkstemp beside the target, which is filled,
 * fsynced, closed and renamed over the target before the folder itself is synced. replace_file
 * does all of this in one call, and PendingFile spreads it over create, any number of appends, and
 * then a commit or a discard. PendingFile keeps its descriptor, both paths and the final access in
 * a heap State, so a move only hands the pointer over. A descriptor of -1 marks it finished, and
 * discard, the destructor and move assignment act only while it is still open. Errors become the
 * system's message for an errno value, saved before later calls can overwrite it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/replace_file.h"

namespace kestor::platform {

namespace {

// The default argument reads errno at the call site, so callers that must run close or unlink
// first pass the number they saved instead.
Error errno_error(int error = errno) {
  return Error{std::system_category().message(error)};
}

// One write may take only part of the content or be interrupted by a signal, so the loop resumes
// from what is left: 10 bytes written of 25 leaves 15 for the next call. On false, errno holds the
// write's failure.
bool write_everything(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename itself is on disk only once the folder is: without this a
// power cut right after could bring back the previous file.
void sync_folder(const std::filesystem::path& folder) {
  // An empty parent path, as for a bare file name, means the current folder. Failures to open or
  // sync here are ignored, because the rename has already succeeded.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

} // namespace

Status replace_file(const std::filesystem::path& path, std::string_view content, FileAccess access) {
  // mkstemp creates the file with mode 0600 whatever the umask.
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno_error();
  // everyone_reads widens mkstemp's 0600 to 0644 through the open descriptor before any data is
  // written; owner_only keeps 0600.
  bool written = access == FileAccess::owner_only || ::fchmod(fd, 0644) == 0;
  written = written && write_everything(fd, content) && ::fsync(fd) == 0;
  // errno is saved before close can change it, and a failing close is reported only when nothing
  // failed earlier, so the first failure is the one returned.
  int failure = written ? 0 : errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return errno_error(failure);
  }
  // rename swaps the target in one step; when it fails, the temporary file is removed and the
  // target stays as it was.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const Error error = errno_error();
    ::unlink(temporary.c_str());
    return error;
  }
  sync_folder(path.parent_path());
  return success();
}

struct PendingFile::State {
  std::filesystem::path target;
  std::filesystem::path temporary;
  int fd = -1; // -1 once committed or discarded
  FileAccess access = FileAccess::owner_only;
};

PendingFile::PendingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
PendingFile::PendingFile(PendingFile&& other) noexcept = default;

// The file held before is discarded first, so its uncommitted temporary file is not left on disk.
PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    state_ = std::move(other.state_);
  }
  return *this;
}

PendingFile::~PendingFile() {
  discard();
}

Result<PendingFile> PendingFile::create(const std::filesystem::path& target, FileAccess access) {
  // mkstemp creates the file with mode 0600 whatever the umask.
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".partiel-XXXXXX")).string();
  // Owner-only until committed: a half-written backup is nobody else's.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno_error();
  // The returned PendingFile owns the State. A moved-from PendingFile has a null state, which
  // append, commit and discard check before doing anything.
  return PendingFile(std::unique_ptr<State>(new State{target, temporary, fd, access}));
}

Status PendingFile::append(std::string_view content) {
  // Appending after commit, discard or a move reports EBADF's message.
  if (!state_ || state_->fd < 0) return errno_error(EBADF);
  if (!write_everything(state_->fd, content)) return errno_error();
  return success();
}

Status PendingFile::commit() {
  if (!state_ || state_->fd < 0) return errno_error(EBADF);
  // The steps run in order: access, fsync, close, then rename. The descriptor is marked closed
  // even when a step fails, so a later discard or destructor does nothing more.
  int failure = state_->access == FileAccess::everyone_reads && ::fchmod(state_->fd, 0644) != 0 ? errno : 0;
  if (failure == 0 && ::fsync(state_->fd) != 0) failure = errno;
  if (::close(state_->fd) != 0 && failure == 0) failure = errno;
  state_->fd = -1;
  // rename runs only when every earlier step succeeded.
  if (failure == 0 && ::rename(state_->temporary.c_str(), state_->target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(state_->temporary.c_str());
    return errno_error(failure);
  }
  sync_folder(state_->target.parent_path());
  return success();
}

void PendingFile::discard() {
  if (!state_ || state_->fd < 0) return;
  ::close(state_->fd);
  state_->fd = -1;
  ::unlink(state_->temporary.c_str());
}

const std::filesystem::path& PendingFile::target() const {
  return state_->target;
}
const std::filesystem::path& PendingFile::temporary() const {
  return state_->temporary;
}

Status write_private_file(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  // Only the file is made owner-only; folders created here get whatever mode the umask gives them.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Error{ec.message()};
  return replace_file(path, content, FileAccess::owner_only);
}

} // namespace kestor::platform
