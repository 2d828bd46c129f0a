// Paths in the form of the host the report was made on: the report joins
// every name with `\`; a POSIX host's paths join with `/`, and a name keeps
// any `\` of its own.
#include "dirgauge-map/host_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirgauge-map/tests/report_text.h"

namespace {

using dgmap::testing::Line;

TEST(HostPath, JoinsNamesAsTheReportsHostDoes) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::string> host;  // of each line
  };
  const std::vector<Case> cases = {
      {"a POSIX base",
       {{0, 30, "/usr"}, {1, 20, "lib"}, {2, 10, "x"}, {1, 10, "share"}},
       {"/usr", "/usr/lib", "/usr/lib/x", "/usr/share"}},
      {"a name holding a backslash keeps it",
       {{0, 10, "/t"}, {1, 10, "back\\slash"}, {2, 0, "in"}},
       {"/t", "/t/back\\slash", "/t/back\\slash/in"}},
      {"the root and a base typed with a trailing separator",
       {{0, 10, "/"}, {1, 10, "usr"}, {2, 0, "lib"}},
       {"/", "/usr", "/usr/lib"}},
      {"a base with a trailing slash",
       {{0, 0, "/tmp/ex/"}, {1, 0, "a"}, {2, 0, "b"}, {1, 0, "c"}},
       {"/tmp/ex/", "/tmp/ex/a", "/tmp/ex/a/b", "/tmp/ex/c"}},
      {"a drive letter", {{0, 0, "C:\\tmp"}, {1, 0, "a"}, {2, 0, "b"}}, {"C:\\tmp", "C:\\tmp\\a", "C:\\tmp\\a\\b"}},
      {"a base typed with its separator", {{0, 0, "C:\\x\\"}, {1, 0, "a"}}, {"C:\\x\\", "C:\\x\\a"}},
      {"a share", {{0, 0, "\\\\server\\share"}, {1, 0, "a"}}, {"\\\\server\\share", "\\\\server\\share\\a"}},
      {"a relative base: the host cannot be told", {{0, 0, "docs"}, {1, 0, "a"}}, {"docs", "docs\\a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const dgmap::DirTree tree = dgmap::testing::TreeOf(c.lines);
    ASSERT_EQ(tree.size(), c.host.size());
    std::vector<std::string> visited;
    dgmap::ForEachWithPaths(tree, [&](std::size_t i, std::string_view path, std::string_view host) {
      EXPECT_EQ(path, tree.path(i));
      visited.emplace_back(host);
      EXPECT_EQ(dgmap::HostPath(tree, i), host);
    });
    EXPECT_EQ(visited, c.host);
    // One walk sent anywhere, here backwards, keeps both paths right.
    dgmap::PathWalk walk(tree);
    for (std::size_t i = tree.size(); i-- > 0;) {
      walk.MoveTo(i);
      EXPECT_EQ(walk.host(), c.host[i]);
      EXPECT_EQ(walk.printed(), tree.path(i));
    }
  }
}

}  // namespace
