// voskel's TSV, Markdown and HTML exports: escaping, nulls, the total row and markers (exit 3);
// the HTML read by a real browser, cell for cell the same texts as the CSV export.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <regex>

#include "VoskelRun.h"

namespace e2e {
namespace {

// Each test builds a fresh shop database, runs the voskel tool on it and compares its exit code,
// output and messages with exact texts. The first tests pin the escaping, the timing line, the
// total row and the markers as literal strings. The last one exports one query as HTML and as CSV,
// lets a browser parse the HTML, and has a Python script compare the two cell by cell.
class Documents : public ::testing::Test {
 protected:
  // Takes the arguments by value because it rewrites them: an argument that is exactly "DB"
  // becomes the path of this test's database, and longer texts that contain DB stay as they are.
  RunResult Run(std::vector<std::string> Args) {
    for (std::string& a : Args)
      if (a == "DB") a = FDb.File();
    return RunVoskel(Args);
  }

  ShopDatabase FDb;
};

TEST_F(Documents, TsvAndMarkdownEscapeWhatWouldBreakThem) {
  // One row with three cases: a text holding a tab, a backslash, a line feed, a pipe and
  // asterisks, then a null, then an empty string. SQLite gives the backslash in a literal no
  // special meaning, so 'b\\c' in C++ reaches the output as b\c.
  const std::string sql =
      "select 'a' || char(9) || 'b\\c' || char(10) || 'd|*e*' as \"T|X\", null as N, '' as E";
  // TSV writes null as \N and the empty string as nothing, so the two stay distinct; Markdown
  // leaves both cells empty. The pipe is escaped in Markdown alone, where it would end the cell.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--tsv"}, "T|X\tN\tE\na\\tb\\\\c\\nd|*e*\t\\N\t\n"},
      {{"--tsv", "--no-header", "--null", "NULL"}, "a\\tb\\\\c\\nd|*e*\tNULL\t\n"},
      {{"--markdown"},
       "| T\\|X | N | E |\n| --- | --- | --- |\n| a\tb\\\\c<br>d\\|\\*e\\* |  |  |\n"},
  };
  for (const auto& [options, out] : cases) {
    std::vector<std::string> args = {"query", "DB", sql};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, out) << options[0];
  }
  EXPECT_EQ(Run({"query", "DB", "select 1", "--tsv", "--null", "a\tb"}).ExitCode, 2);
  EXPECT_EQ(Run({"query", "DB", "select 1", "--tsv", "--html"}).ExitCode, 2);
}

TEST_F(Documents, TimingIsOneLineOnStderr) {
  // The first list spells out its type because nested braces alone give the loop nothing to deduce
  // an element type from. The update sets NOTE to itself, so the stored notes keep their values.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"query", "DB", "select 1", "--timing", "--tsv"},
        {"table", "DB", "CUSTOMERS", "--timing"},
        {"exec", "DB", "update INVOICES set NOTE = NOTE", "--timing"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // regex_match must cover the whole of stderr, so a second line or a missing line feed fails
    // the test.
    EXPECT_TRUE(std::regex_match(r.Err, std::regex("voskel: time: [0-9]+\\.[0-9]{3} ms\n")))
        << r.Err;
  }
}

// The total comes last in every form; a value that cannot be shown is its marker, with a
// warning and exit 3.
TEST_F(Documents, TotalsAndMarkers) {
  // The stored amounts 99.995 and 0.0049 show as 100 and 0. Their sum, 99.9999, also shows as 100.
  const std::string sql = "select ID, AMOUNT, LEDGER_TOTAL from INVOICES where ID in (5, 6)";
  const std::pair<std::string, std::string> cases[] = {
      {"--tsv", "ID\tAMOUNT\tLEDGER_TOTAL\n5\t100\t104.47\n6\t0\tBCD Overflow\ntotal\t100\t\n"},
      {"--markdown",
       "| ID | AMOUNT | LEDGER\\_TOTAL |\n| ---: | ---: | ---: |\n| 5 | 100 | 104.47 |\n"
       "| 6 | 0 | BCD Overflow |\n| total | 100 |  |\n"},
  };
  for (const auto& [form, out] : cases) {
    const RunResult r = Run({"query", "DB", sql, form, "--total", "AMOUNT"});
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_EQ(r.Out, out);
    // The warning counts rows of the result, not IDs: the invoice with ID 6 is row 2 here.
    EXPECT_NE(r.Err.find("row 2, column LEDGER_TOTAL: the value cannot be shown"),
              std::string::npos)
        << r.Err;
  }
  const RunResult html = Run({"query", "DB", sql, "--html", "--total", "AMOUNT"});
  EXPECT_EQ(html.ExitCode, 3);
  EXPECT_NE(html.Out.find("<td class=\"number\"><span class=\"marker\">BCD Overflow</span></td>"),
            std::string::npos)
      << html.Out;
  EXPECT_NE(html.Out.find("<tfoot>\n<tr><td class=\"number\">total</td><td "
                          "class=\"number\">100</td>"),
            std::string::npos)
      << html.Out;
}

#if !defined(_WIN32)
// Returns what the command printed, or an empty string if it could not start; the exit status is
// dropped, so callers judge by the text. The appended redirect follows any in the command, so for
// the browser stderr goes into dom.html too.
std::string Shell(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen((Command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The browser's DOM, read by Python's HTML parser, against the CSV export read by its csv
// module: the same cells, and no element the data brought in.
const char kCompare[] = R"(
import csv, sys
from html.parser import HTMLParser
dom, csv_file = sys.argv[1:]
class Cells(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.tags = [], None, []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'):
            self.rows[-1].append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = Cells()
p.feed(open(dom, encoding='utf-8').read())
with open(csv_file, newline='', encoding='utf-8') as f:
    want = list(csv.reader(f))
assert p.rows == want, (p.rows, want)
extra = set(p.tags) - {'html', 'head', 'meta', 'title', 'style', 'body', 'table', 'thead',
                       'tbody', 'tfoot', 'tr', 'th', 'td', 'span'}
assert not extra, extra
print('ok', sum(len(r) for r in p.rows))
)";
#endif

TEST_F(Documents, HtmlReadsInABrowserAsTheExport) {
#if defined(_WIN32)
  GTEST_SKIP() << "no browser runs in the Windows stage";
#else
  // Row 8 would close its cell and run a script if the export left its markup unescaped. Row 9
  // mixes entities, quotes, a line feed, Cyrillic and a character of four UTF-8 bytes.
  const std::string sql =
      "select ID, AMOUNT, NOTE from INVOICES union all select 8, 1.5, "
      "'</td><script>document.body.setAttribute(''data-x'', 1)</script>' union all "
      "select 9, null, 'a & <b> \"q\" ''s'' ' || char(10) || 'Жёлтый ' || char(128512) order by 1";
  const std::string html = FDb / "out.html", csv = FDb / "out.csv";
  for (const auto& [form, file] : {std::pair{"--html", html}, std::pair{"--csv", csv}}) {
    const RunResult r = Run({"query", "DB", sql, form, "--currency", "--total", "AMOUNT", "--raw"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // browser or Python opens it.
    std::ofstream(file, std::ios::binary) << r.Out;
  }
  // Chromium refuses to start as root with its sandbox on, hence the extra switch for user 0. The
  // timeout ends a browser that hangs.
  const std::string browser = std::string("timeout 60 chromium-headless-shell") +
                              (::geteuid() == 0 ? " --no-sandbox" : "") +
                              " --dump-dom --user-data-dir='" + (FDb / "profile") +
                              "' --disable-gpu --no-first-run --disable-background-networking "
                              "--disable-component-update --disable-sync 'file://" +
                              html + "' > '" + (FDb / "dom.html") + "'";
  Shell(browser);
  const std::string dom = ReadFileBytes(FDb / "dom.html");
  ASSERT_NE(dom.find("</table>"), std::string::npos) << dom;
  // The script in the data never ran: it would have set the attribute.
  EXPECT_EQ(dom.find("data-x=\""), std::string::npos) << dom;
  { std::ofstream(FDb / "compare.py") << kCompare; }
  // Header, 9 rows and the total, 3 cells each.
  EXPECT_EQ(
      Shell("python3 '" + (FDb / "compare.py") + "' '" + (FDb / "dom.html") + "' '" + csv + "'"),
      "ok 33\n");
#endif
}

}  // namespace
}  // namespace e2e
