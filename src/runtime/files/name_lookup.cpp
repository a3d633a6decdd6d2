#include "runtime/files/name_lookup.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/files/errno_meaning.h"

namespace bbstime {

namespace {

/// A directory's names in byte order, each with the kind its listing gave it.
struct Listing {
  std::vector<std::string> names;
  std::vector<ListedKind> kinds;  // of names[i]
  /// A stat of a name in it has succeeded since it was listed, so it can be searched.
  bool searchable = false;
  /// The entry that stands for `name`: the exact name, else the first in byte order that
  /// matches ignoring case.
  std::optional<std::string> entryFor(const std::string& name) const;
};

std::optional<std::string> Listing::entryFor(const std::string& name) const {
  if (std::binary_search(names.begin(), names.end(), name)) return name;
  for (const std::string& entry : names) {
    if (equalIgnoringCase(entry, name)) return entry;
  }
  return std::nullopt;
}

/// No path the system takes is longer (PATH_MAX less the byte ending it).
constexpr std::size_t longestSystemPath = 4095;

/// A search told that a path is not there, or not visible to this user, finds no plain
/// file there. Any other failure means the system could not answer, and a name that
/// may well be there must not be dropped unseen.
void requireAnswer(int errnum, SourceLocation where) {
  switch (errnum) {
    case 0:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EACCES:
    case EPERM:
      return;
    default:
      raiseError(errorCodeForErrno(errnum), where);
  }
}

/// Whether the entry is a plain file, where its listing already says as much as a stat of
/// it would: a directory or a device is none, and a regular entry is one once a stat has
/// shown that its folder can be searched and the path is not too long. nullopt: ask stat,
/// as for a link, whose listing says nothing of where it leads.
std::optional<bool> plainFileByListing(ListedKind kind, bool searchable, const std::string& path) {
  switch (kind) {
    case ListedKind::directory:
    case ListedKind::other:
      return false;
    case ListedKind::regular:
      if (searchable && path.size() <= longestSystemPath) return true;
      return std::nullopt;
    case ListedKind::unknown:
    case ListedKind::symbolicLink:
      break;
  }
  return std::nullopt;
}

}  // namespace

struct NameLookup::Listings {
  bool keeping = false;
  std::map<std::string, Listing> kept;
  Listing fresh;  // the answer while none is kept

  /// The listing of `path`: a kept one itself, else one listed afresh. Valid until the
  /// next call; nullptr with `error` set when the listing fails, which is never kept.
  Listing* of(FileSystem& fileSystem, const std::string& path, int& error) {
    error = 0;
    if (keeping) {
      if (const auto found = kept.find(path); found != kept.end()) return &found->second;
    }
    auto listing = fileSystem.listDirectory(path);
    error = listing.error;
    if (!listing.ok()) return nullptr;
    std::vector<ListedEntry>& entries = listing.value;
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    Listing sorted;
    sorted.names.reserve(entries.size());
    sorted.kinds.reserve(entries.size());
    for (ListedEntry& entry : entries) {
      sorted.names.push_back(std::move(entry.name));
      sorted.kinds.push_back(entry.kind);
    }
    if (keeping) return &kept.insert_or_assign(path, std::move(sorted)).first->second;
    fresh = std::move(sorted);
    return &fresh;
  }
};

NameLookup::NameLookup(FileSystem& fileSystem, const ProcessFacts& process)
    : listings_(std::make_unique<Listings>()), fileSystem_(fileSystem), process_(process) {}

NameLookup::~NameLookup() = default;

void NameLookup::keepListings(bool keep) {
  listings_->keeping = keep;
  if (!keep) listings_->kept.clear();
}

void NameLookup::fileMade() {
  listings_->kept.clear();
}

NativePath NameLookup::resolve(const ByteString& prepared, bool lookUpName) {
  const ExactPathText text = exactPathText(prepared);
  // From the drive's root, else from "/" or the current directory.
  NativePath result = exactDosPath({text.drive, {}}, process_);
  if (result.problem != PathProblem::none) return result;
  if (text.drive == 0 && text.belowRoot.directory.starts_with('/')) {
    result.directory.assign(1, '/');  // assigning a literal trips a false -Wrestrict
  }
  result.endsAtDirectory = text.belowRoot.endsAtDirectory;
  result.name = text.belowRoot.name;
  const bool reached = forEachComponent(text.belowRoot.directory, [&](std::string_view part) {
    const std::string component(part);
    if (component != "." && component != "..") {
      int listError = 0;
      const Listing* listing = listings_->of(fileSystem_, result.directory, listError);
      if (const auto found = listing ? listing->entryFor(component) : std::nullopt) {
        result.directory = joinNative(result.directory, *found);
        return true;
      }
      if (listError == 0 || listError == ENOENT) {
        result.problem = PathProblem::missingDirectory;
        return false;
      }
      // Any other listing failure: keep the prepared name and let the open report it.
    }
    result.directory = joinNative(result.directory, component);
    return true;
  });
  if (!reached || !lookUpName || result.name.empty() || result.name == "." || result.name == "..") {
    return result;
  }
  int listError = 0;
  if (const Listing* listing = listings_->of(fileSystem_, result.directory, listError)) {
    if (const auto found = listing->entryFor(result.name)) result.name = *found;
  }
  return result;
}

ByteString NameLookup::findFirstPlainFile(const ByteString& pattern, SourceLocation where) {
  ByteString prepared = prepareDosPath(pattern);
  if (prepared.empty()) return {};
  const char last = prepared.back();
  if (isDosSeparator(last) || last == ':') prepared += "*.*";
  const NativePath place = resolve(prepared, false);
  if (place.problem != PathProblem::none || place.name.empty()) return {};
  // Straight from the kept listing: a search per listed name must not copy it each time.
  int listError = 0;
  Listing* listing = listings_->of(fileSystem_, place.directory, listError);
  while (listError == EINTR) listing = listings_->of(fileSystem_, place.directory, listError);
  requireAnswer(listError, where);
  if (listing == nullptr) return {};
  // Whether the listing's entry i is a plain file.
  const auto plainFileAt = [&](std::size_t i) {
    const std::string path = joinNative(place.directory, listing->names[i]);
    if (const auto said = plainFileByListing(listing->kinds[i], listing->searchable, path)) {
      return *said;
    }
    auto status = fileSystem_.stat(path);
    while (status.error == EINTR) status = fileSystem_.stat(path);
    requireAnswer(status.error, where);
    if (status.ok()) listing->searchable = true;
    return status.ok() && status.value.kind == FileStatus::Kind::regular;
  };
  // A name with no wildcard fits the names equal to it without regard to case, which
  // lie in byte order between its upper-case (prepared) and its lower-case form.
  const NamePattern fits(place.name);
  const std::vector<std::string>& names = listing->names;
  auto from = names.begin();
  auto to = names.end();
  if (place.name.find_first_of("*?") == std::string::npos) {
    std::string lower = place.name;
    for (char& byte : lower) {
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    from = std::lower_bound(from, to, place.name);
    to = std::upper_bound(from, to, lower);
  }
  for (auto at = from; at != to; ++at) {
    if (!at->starts_with('.') && fits.matches(*at) &&
        plainFileAt(static_cast<std::size_t>(at - names.begin()))) {
      return *at;
    }
  }
  return {};
}

NameTarget NameLookup::lookUp(const ByteString& name) {
  NameTarget target;
  target.prepared = prepareDosPath(name);
  target.noFile = target.prepared.empty() || devicePrefixOf(target.prepared).has_value();
  if (target.noFile) return target;
  target.where = resolve(target.prepared);
  if (target.where.problem != PathProblem::none) return target;
  int listError = 0;
  target.folderListed = listings_->of(fileSystem_, target.where.directory, listError) != nullptr;
  const std::string native = target.where.full();
  const auto link = fileSystem_.linkStatus(native);
  target.link = link.ok() && link.value.kind == FileStatus::Kind::symbolicLink;
  if (const auto status = fileSystem_.stat(native); status.ok()) target.status = status.value;
  return target;
}

ByteString NameTarget::whyNoPlainFile() const {
  if (prepared.empty()) return "no name";
  if (noFile) return "a device, not a file";
  if (where.problem == PathProblem::unmappedDrive) return "no such drive";
  if (where.problem == PathProblem::missingDirectory) return "no such folder";
  if (!folderListed) return "its folder cannot be listed";
  if (where.endsAtDirectory || where.name.empty()) return "a folder, not a file";
  if (where.name.find_first_of("*?") != std::string::npos) return "matches no plain file";
  if (where.name.starts_with('.')) return "a hidden name, never matched";
  if (!status || status->kind == FileStatus::Kind::regular) return "no such file";
  if (status->kind == FileStatus::Kind::directory) return "a folder, not a file";
  return "not a plain file";
}

}  // namespace bbstime
