// collidingInputs: inputs of one call whose results would overwrite each other.
#include "app/write/output_names.h"

#include <map>
#include <system_error>

#include "app/platform/platform.h"

namespace {

// One spelling per file name: the folder resolved through "..", "." and links, then the name, in one case
// where names ignore it.
std::filesystem::path nameIdentity(const std::filesystem::path& name) {
  std::error_code error;
  // Only the folder is resolved, so a link at the name itself is not followed and the name keeps
  // its own spelling. A folder that cannot be resolved is only normalised lexically.
  std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::absolute(name, error).parent_path(), error);
  if (error) folder = name.parent_path().lexically_normal();
  return comparablePath(folder / name.filename());
}

std::filesystem::path resultIdentity(const std::filesystem::path& input) {
  // This is keyed on the output name alone. Inputs that share an output name share the error name
  // too, since both come from the same stem: `june.csv` and `june.xlsx` both give
  // `june-output.csv`.
  return nameIdentity(derivedPath(input, kOutputSuffix));
}

}  // namespace

std::filesystem::path sameName(const std::filesystem::path& name) {
  return nameIdentity(name);
}

std::optional<std::pair<std::size_t, std::size_t>> collidingInputs(
    const std::vector<std::filesystem::path>& inputs) {
  std::map<std::filesystem::path, std::size_t> seen;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // emplace keeps the first index for a key, so a key already taken hands back the earlier
    // input. For `june.csv` then `june.xlsx`, the answer is {0, 1}.
    const auto [earlier, isNew] = seen.emplace(resultIdentity(inputs[i]), i);
    if (!isNew) return std::pair{earlier->second, i};
  }
  return std::nullopt;
}

std::vector<std::pair<std::size_t, std::size_t>> inputsGivenAsResults(
    const std::vector<std::filesystem::path>& inputs) {
  std::map<std::filesystem::path, std::size_t> results;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (std::string_view suffix : {kOutputSuffix, kErrorSuffix}) {
      // Where two inputs share a result name, the earlier one keeps it.
      results.emplace(nameIdentity(derivedPath(inputs[i], suffix)), i);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> given;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto found = results.find(nameIdentity(inputs[i]));
    // Given `june.csv` then `june-output.csv`, the second input's own name is the first input's
    // result name, which gives the pair {0, 1}.
    if (found != results.end() && found->second != i) given.emplace_back(found->second, i);
  }
  return given;
}

std::vector<std::size_t> withoutRepeats(const std::vector<std::filesystem::path>& inputs) {
  std::vector<std::size_t> kept;
  std::vector<FileIdentity> files;
  // files and results run parallel to kept, with one slot per input kept so far.
  std::vector<std::filesystem::path> results;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    InputState state;
    const bool exists = pathState(inputs[i], state);
    const std::filesystem::path result = resultIdentity(inputs[i]);
    bool repeat = false;
    for (std::size_t k = 0; k < kept.size() && !repeat; ++k) {
      // One file, or one name that cannot be looked at (missing, say), whose results would be the same.
      const bool sameFile =
          exists ? files[k] == state.identity : nameIdentity(inputs[kept[k]]) == nameIdentity(inputs[i]);
      // Both conditions must hold. `./june.csv` after `june.csv` is dropped, while a hard link
      // `copy.csv` to the same file is kept, because its results get other names.
      repeat = sameFile && results[k] == result;
    }
    if (repeat) continue;
    kept.push_back(i);
    files.push_back(exists ? state.identity : FileIdentity{});
    results.push_back(result);
  }
  return kept;
}

bool leadsToOwnResult(const std::filesystem::path& input) {
  const std::filesystem::path own[] = {nameIdentity(derivedPath(input, kOutputSuffix)),
                                       nameIdentity(derivedPath(input, kErrorSuffix))};
  std::filesystem::path step = input;
  // As many links as the system follows in one path.
  for (int hop = 0; hop < 40; ++hop) {
    const std::filesystem::path here = nameIdentity(step);
    if (here == own[0] || here == own[1]) return true;
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(step, error))) return false;
    const std::filesystem::path target = std::filesystem::read_symlink(step, error);
    if (error) return false;
    // A relative link target is read from the link's own folder, as the system reads it.
    step = target.is_absolute() ? target : step.parent_path() / target;
  }
  return false;
}
