// Reading the files an import takes: CSV tables in their several spellings and another configure.yaml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/peer_import.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

// A row as "line|name|group|endpoint|user|password" plus "!" when the reader refused it.
std::string shape(const ImportRow& row) {
    // The line number is part of the shape, so a reader that gets the fields right but miscounts
    // lines still fails. The "!" sits directly after the password, which is why a refused row
    // without one ends in "|!".
    return std::to_string(row.line) + "|" + row.name + "|" + row.group + "|" + row.endpoint + "|" + row.rpcUser + "|" +
           row.rpcPwd + (row.refused ? "!" : "");
}

std::vector<std::string> shapes(const std::vector<ImportRow>& rows) {
    std::vector<std::string> out;
    for (const ImportRow& row : rows) {
        out.push_back(shape(row));
    }
    return out;
}

TEST(ImportReadingTest, CsvSpellingsReadToTheSameRows) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> rows;
    };
    const std::string header = "name,group,endpoint,rpc_user,rpc_password\n";
    const Case cases[] = {
        {"plain", header + "a,g,10.0.0.1:80,u,p\n", {"2|a|g|10.0.0.1:80|u|p"}},
        {"byte order mark", "\xEF\xBB\xBF" + header + "a,g,10.0.0.1:80,u,p\n", {"2|a|g|10.0.0.1:80|u|p"}},
        {"tabs",
         "name\tgroup\tendpoint\trpc_user\trpc_password\na,b\tg\t10.0.0.1:80\tu\tp",
         {"2|a,b|g|10.0.0.1:80|u|p"}},
        {"CRLF, blank lines, no final line end",
         "name,group,endpoint,rpc_user,rpc_password\r\n\r\na,g,10.0.0.1:80,u,p\r\n\r\nb,g,10.0.0.2:80,u,p",
         {"3|a|g|10.0.0.1:80|u|p", "5|b|g|10.0.0.2:80|u|p"}},
        {"quoted separators, quotes and a line break",
         header + "\"a, \"\"x\"\"\",\"g\nh\",10.0.0.1:80,u,\"p,q\"\nb,g,10.0.0.2:80,u,p\n",
         {"2|a, \"x\"|g\nh|10.0.0.1:80|u|p,q", "4|b|g|10.0.0.2:80|u|p"}},
        {"columns in another order and case, two left out", "Endpoint , NAME\n10.0.0.1:80,a\n", {"2|a||10.0.0.1:80||"}},
        {"a short and a long row are refused, the others kept",
         header + "a,g,10.0.0.1:80,u\nb,g,10.0.0.2:80,u,p,x\nc,g,10.0.0.3:80,u,p\n",
         {"2|a|g|10.0.0.1:80|u|!", "3|b|g|10.0.0.2:80|u|p!", "4|c|g|10.0.0.3:80|u|p"}},
        {"a control character stays in its field for the judges",
         header + "a\x01,g,10.0.0.1:80,u,p\n",
         {"2|a\x01|g|10.0.0.1:80|u|p"}},
        {"header alone", header, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<std::vector<ImportRow>> rows = ReadCsvImport(c.text);
        // A row with too few or too many fields is marked in its ImportRow, while the read as a
        // whole still succeeds.
        ASSERT_TRUE(rows) << rows.error().message;
        EXPECT_EQ(shapes(*rows), c.rows);
    }
}

TEST(ImportReadingTest, CsvRefusalsNameTheirCause) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string header = "name,group,endpoint,rpc_user,rpc_password\n";
    // These causes refuse the whole file, so no rows come back. Where a line is named it is the
    // file's line, the header being 1. In the size case the filler brings the total to exactly
    // MaxImportBytes + 1, the smallest size that is too large.
    const Case cases[] = {
        {"empty", "", "导入文件没有表头"},
        {"blank lines only", "\n\r\n", "导入文件没有表头"},
        {"unknown column", "name,endpoint,colour\n", "导入文件表头含有未知的列“colour”"},
        {"repeated column", "name,endpoint,NAME\n", "导入文件表头的列“name”重复"},
        {"no endpoint column", "name,group\n", "导入文件表头须含有 name 和 endpoint 列"},
        {"quote left open", header + "a,g,10.0.0.1:80,u,\"p\n", "导入文件第2行：引号未闭合"},
        {"text after a closing quote", header + "\"a\"b,g,10.0.0.1:80,u,p\n", "导入文件第2行：引号后应为分隔符或行尾"},
        {"invalid UTF-8 on line 3", header + "a,g,10.0.0.1:80,u,p\nb\xC3(,g,10.0.0.2:80,u,p\n",
         "导入文件第3行不是有效的 UTF-8 文本"},
        {"overlong form", header + "\xC0\xAF,g,10.0.0.1:80,u,p\n", "导入文件第2行不是有效的 UTF-8 文本"},
        {"10 MiB and one byte", header + std::string(MaxImportBytes + 1 - header.size(), 'a'),
         "导入文件过大：超过 10 MiB"},
        {"too many rows",
         header +
             [] {
                 std::string rows;
                 // The "<=" gives MaxImportRows + 1 rows, one above the limit. Each has four
                 // commas and so the five fields of the header, at five bytes a row, which keeps
                 // the text far below the size limit: only the row count can refuse it.
                 for (size_t i = 0; i <= MaxImportRows; ++i) {
                     rows += ",,,,\n";
                 }
                 return rows;
             }(),
         "导入文件超过 100000 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<std::vector<ImportRow>> rows = ReadCsvImport(c.text);
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error().message, c.message);
    }
}

TEST(ImportReadingTest, FilesAreReadByTheirNameAndCappedBeforeTheyAreReadWhole) {
    test::TempDir dir;
    test::WriteTextFile(dir.file("peers.csv"), "name,endpoint\na,10.0.0.1:80\n");
    // The upper-case extension checks that the choice between CSV and YAML ignores case.
    test::WriteTextFile(dir.file("other.YML"),
                        "peer_group:\n  - name: \"主网\"\n    show: false\npeer_list:\n"
                        "  - group: \"主网\"\n    name: \"甲\"\n    endpoint: \"10.0.0.9:80\"\n"
                        "    rpcuser: \"u\"\n    rpcpwd: \"p\"\n");
    // This text has no valid header either, so the size message expected below also shows that the
    // size is judged first.
    test::WriteTextFile(dir.file("big.csv"), std::string(MaxImportBytes + 10, 'x'));
    test::WriteTextFile(dir.file("bad.yaml"), "peer_list: [1, 2]\n");

    Result<std::vector<ImportRow>> csv = ReadImportFile(dir.file("peers.csv"));
    ASSERT_TRUE(csv);
    // Columns missing from the header leave their fields empty without marking the row as refused.
    EXPECT_EQ(shapes(*csv), std::vector<std::string>{"2|a||10.0.0.1:80||"});
    Result<std::vector<ImportRow>> yaml = ReadImportFile(dir.file("other.YML"));
    ASSERT_TRUE(yaml) << yaml.error().message;
    EXPECT_EQ(shapes(*yaml), std::vector<std::string>{"1|甲|主网|10.0.0.9:80|u|p"});
    Result<std::vector<ImportRow>> big = ReadImportFile(dir.file("big.csv"));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().message, "导入文件过大：超过 10 MiB");
    // The list holds numbers where peers are expected. Here and for the missing file only the
    // failure is checked, not its wording.
    EXPECT_FALSE(ReadImportFile(dir.file("bad.yaml")));
    EXPECT_FALSE(ReadImportFile(dir.file("missing.csv")));
}

}  // namespace
}  // namespace stakeboard
