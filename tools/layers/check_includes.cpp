// check-includes TOP TABLE ROOT...: every quoted #include of the C++ files
// under each ROOT (relative to TOP) against the table of which part may
// include which (layers.txt). Prints FILE:LINE and the two parts for each
// include the table forbids, and exits 1 when there is one; 2 when the
// table or a root cannot be read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Table {
  std::map<std::string, std::set<std::string>> allowed;  // part -> parts and headers
};

bool ReadTable(const std::string& path, Table& table) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string part, entry;
    if (!(words >> part)) continue;
    auto& allowed = table.allowed[part];
    while (words >> entry) allowed.insert(entry);
  }
  return true;
}

bool Within(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// The longest part that holds path, or "" for none.
std::string PartOf(const Table& table, const std::string& path) {
  std::string best;
  for (const auto& [part, allowed] : table.allowed) {
    if (Within(path, part) && part.size() > best.size()) best = part;
  }
  return best;
}

// The tree-relative path of what `include` names in `file`: src/ first (the
// include root of every library), then the including file's folder, then a
// tool's or a test area's own folder (their libraries export those); "" when
// none of them holds it (a generated header).
std::string Resolve(const fs::path& top, const std::string& file, const std::string& include) {
  const auto relative = [&](const fs::path& p) { return fs::relative(p, top).generic_string(); };
  if (fs::exists(top / "src" / include)) return relative(top / "src" / include);
  const fs::path beside = (top / file).parent_path() / include;
  if (fs::exists(beside)) return relative(beside);
  for (const char* area : {"tools", "tests"}) {
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(top / area, ec)) {
      if (folder.is_directory() && fs::exists(folder.path() / include))
        return relative(folder.path() / include);
    }
  }
  return "";
}

bool Allows(const Table& table, const std::string& part, const std::string& target,
            const std::string& target_part) {
  if (target_part == part) return true;
  const auto& allowed = table.allowed.at(part);
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& entry) {
    return target == entry || Within(target_part.empty() ? target : target_part, entry);
  });
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: check-includes TOP TABLE ROOT...\n");
    return 2;
  }
  const fs::path top = argv[1];
  Table table;
  if (!ReadTable(argv[2], table)) {
    std::fprintf(stderr, "check-includes: cannot read the table %s\n", argv[2]);
    return 2;
  }
  std::vector<std::string> files;
  for (int i = 3; i < argc; ++i) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top / argv[i], ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file() && IsSource(it->path()))
        files.push_back(fs::relative(it->path(), top).generic_string());
    }
    if (ec) {
      std::fprintf(stderr, "check-includes: cannot read %s: %s\n", argv[i], ec.message().c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int violations = 0;
  for (const std::string& file : files) {
    const std::string part = PartOf(table, file);
    std::ifstream in(top / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, quoted)) continue;
      const std::string target = Resolve(top, file, m[1]);
      if (target.empty()) continue;
      const std::string target_part = PartOf(table, target);
      if (part.empty()) {
        std::printf("%s:%d: %s is in no part of the table\n", file.c_str(), number, file.c_str());
        ++violations;
        break;
      }
      if (!Allows(table, part, target, target_part)) {
        std::printf("%s:%d: %s may not include %s (%s)\n", file.c_str(), number, part.c_str(),
                    target_part.empty() ? "a file of no part" : target_part.c_str(), target.c_str());
        ++violations;
      }
    }
  }
  return violations == 0 ? 0 : 1;
}
