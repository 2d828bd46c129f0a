/*
 * Runs an edition and judges its output against what the host tree holds. WholeReport parses the
 * output into lines, and both those lines and a walked tree can be reduced to the same outline
 * text, so they compare as strings. ExpectReportOf ties this together: a full text comparison for
 * the edition without short names, an outline comparison for the one with them. Mismatches are
 * recorded in the running test, while Check throws.
 */
#include "tests/support/report_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "tests/support/models.h"
#include "tests/support/reference_report.h"

namespace dirgauge::testing {

namespace {

void Outline(const WalkedDir& node, std::size_t depth, const std::string& path, bool upper_case, bool with_paths,
             std::string& out) {
  out += std::to_string(depth) + " " + std::to_string(node.size) + (with_paths ? " " + path : "") + "\n";
  // Only names below the starting node are upper-cased; the base path stays as the caller gave it.
  for (const WalkedDir& child : node.children) {
    Outline(child, depth + 1, path + "\\" + (upper_case ? UpperCase(child.name) : child.name), upper_case, with_paths,
            out);
  }
}

}  // namespace

// EXPECT records a failure and goes on, so the caller still gets whatever lines were read and must
// cope with an incomplete list.
std::vector<ReportLine> WholeReport(const Edition& edition, const ProgramRun& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "");
  ReadReport report = ReadReportLines(run.out, *edition.format);
  EXPECT_EQ(report.fault, "");
  return report.lines;
}

std::string UpperCase(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that bytes
  // above 127 can have as plain char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `first_depth` lets a subtree be outlined as part of a larger report: with 2, its top is at depth
// 2 and its children at 3.
std::string OutlineOf(const WalkedDir& tree, const std::string& base, const Edition& edition, bool with_paths,
                      std::size_t first_depth) {
  std::string out;
  Outline(tree, first_depth, base, edition.short_names, with_paths, out);
  return out;
}

std::string OutlineOf(const std::vector<ReportLine>& lines, bool with_paths) {
  std::string out;
  for (const ReportLine& line : lines) {
    // Must match the line format in Outline exactly, as the two results are compared as strings.
    out += std::to_string(line.depth) + " " + std::to_string(line.size) + (with_paths ? " " + line.path : "") + "\n";
  }
  return out;
}

void ExpectDistinctShortNames(const std::vector<ReportLine>& lines) {
  std::map<std::string, std::set<std::string>> names_by_parent;
  for (const ReportLine& line : lines) {
    // The base is shown as it was typed, so it need not be a short name.
    if (line.depth == 0) continue;
    const std::size_t cut = line.path.rfind('\\');
    const std::string name = line.path.substr(cut + 1);
    EXPECT_TRUE(models::ValidShortNameModel(name)) << name;
    // Names are grouped by the parent path as shown, so the same name under two different parents
    // is no clash.
    EXPECT_TRUE(names_by_parent[line.path.substr(0, cut)].insert(name).second) << "shown twice: " << line.path;
  }
}

void ExpectReportOf(const Edition& edition, const ProgramRun& run, const std::string& host, bool plain_names) {
  // Called for both editions, since it also checks how the run ended.
  const std::vector<ReportLine> lines = WholeReport(edition, run);
  if (!edition.short_names) {
    EXPECT_EQ(
        FirstDifference(ReferenceHeader32(host) + ReferenceLines32(host, host, CapacityOf(host)) + ReferenceRule32(),
                        run.out),
        "");
    return;
  }
  EXPECT_EQ(OutlineOf(lines, plain_names), OutlineOf(WalkTree(host), host, edition, plain_names));
  if (!plain_names) ExpectDistinctShortNames(lines);
}

ProgramRun RunIn(const Edition& edition, const FixtureTree& tree, const std::string& base, RunOptions options) {
  // Replaces any working directory set in `options`; the other settings are passed on.
  options.cwd = tree.Root();
  return RunProgram(edition.program, {base}, options);
}

// The reason is read from errno on entry, so it is meaningful only straight after the host call
// that failed.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("cannot " + what + ": " + std::strerror(errno));
}

bool WriteFileAt(int dir, const std::string& path, std::size_t size) {
  const int fd = openat(dir, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string bytes(size, 'x');
  // A short write counts as failure and leaves the partial file in place. Size 0 succeeds with an
  // empty file.
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok;
}

}  // namespace dirgauge::testing
