// Reading the files an import takes: CSV tables and configuration files (core/peer_import.h).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/peer_import.h"
#include "core/registry.h"
#include "core/utils/file.h"
#include "core/utils/text.h"
#include "core/utils/utf8.h"

namespace stakeboard {

namespace {

enum class Column { Name, Group, Endpoint, RpcUser, RpcPwd };
constexpr std::array<std::string_view, 5> ColumnNames = {"name", "group", "endpoint", "rpc_user", "rpc_password"};

// One record of the table: its fields and the line it starts on.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// A single pass over the text, one record at a time; each byte is looked at once.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // The next record into `record`; false at the end. Blank lines are skipped.
    Result<bool> next(Record& record) {
        record.fields.clear();
        while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) {
            line_ += text_[at_] == '\n' ? 1 : 0;
            ++at_;
        }
        if (at_ >= text_.size()) {
            return false;
        }
        record.line = line_;
        for (;;) {
            std::string field;
            if (Status read = readField(field); !read) {
                return std::unexpected(read.error());
            }
            record.fields.push_back(std::move(field));
            if (at_ >= text_.size()) {
                return true;
            }
            const char c = text_[at_++];
            if (c == separator_) {
                continue;
            }
            // A line end: "\r\n", "\n" or a lone "\r".
            if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
                ++at_;
            }
            ++line_;
            return true;
        }
    }

private:
    Status readField(std::string& field) {
        if (at_ < text_.size() && text_[at_] == '"') {
            const int opened = line_;
            ++at_;
            for (;;) {
                if (at_ >= text_.size()) {
                    //: %1: the line of the import file where the quoted field begins
                    return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件第%1行：引号未闭合"), opened);
                }
                const char c = text_[at_++];
                if (c == '"') {
                    if (at_ < text_.size() && text_[at_] == '"') {
                        field += '"';
                        ++at_;
                        continue;
                    }
                    break;
                }
                line_ += c == '\n' ? 1 : 0;
                field += c;
            }
            if (at_ < text_.size() && text_[at_] != separator_ && text_[at_] != '\n' && text_[at_] != '\r') {
                //: %1: the line of the import file
                return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件第%1行：引号后应为分隔符或行尾"), line_);
            }
            return {};
        }
        const size_t end = text_.find_first_of(std::string_view(stops_.data(), stops_.size()), at_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end;
        field.assign(text_.substr(at_, stop - at_));
        at_ = stop;
        return {};
    }

    std::string_view text_;
    char separator_;
    std::array<char, 3> stops_{separator_, '\n', '\r'};
    size_t at_ = 0;
    int line_ = 1;
};

// The line of the first byte of `text` that is not part of a well-formed UTF-8 sequence, or nothing when all
// of it is well-formed.
std::optional<int> firstBadUtf8Line(std::string_view text) {
    int line = 1;
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            line += byte == '\n' ? 1 : 0;
            ++at;
            continue;
        }
        const size_t length = utils::Utf8SequenceLength(text.substr(at));
        if (length == 0) {
            return line;
        }
        at += length;
    }
    return std::nullopt;
}

// The columns the header names, in order; refused when one is unknown or repeated, or name or endpoint is
// missing.
Result<std::vector<Column>> readHeader(const Record& header) {
    std::vector<Column> columns;
    std::array<bool, ColumnNames.size()> seen{};
    for (const std::string& field : header.fields) {
        const std::string_view name = utils::TrimBlanks(field);
        const auto found = std::find_if(ColumnNames.begin(), ColumnNames.end(), [name](std::string_view column) {
            return utils::EqualFoldAscii(name, column);
        });
        if (found == ColumnNames.end()) {
            //: %1: a column name in the import file's header, as written
            return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件表头含有未知的列“%1”"),
                        utils::OutputLineText(field, 60));
        }
        const auto column = static_cast<size_t>(found - ColumnNames.begin());
        if (seen[column]) {
            //: %1: a column name in the import file's header
            return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件表头的列“%1”重复"), std::string(*found));
        }
        seen[column] = true;
        columns.push_back(static_cast<Column>(column));
    }
    if (!seen[static_cast<size_t>(Column::Name)] || !seen[static_cast<size_t>(Column::Endpoint)]) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件表头须含有 name 和 endpoint 列"));
    }
    return columns;
}

std::string& fieldOf(ImportRow& row, Column column) {
    switch (column) {
    case Column::Name:
        return row.name;
    case Column::Group:
        return row.group;
    case Column::Endpoint:
        return row.endpoint;
    case Column::RpcUser:
        return row.rpcUser;
    case Column::RpcPwd:
        return row.rpcPwd;
    }
    return row.name;
}

Error tooLarge() {
    return Text(QT_TRANSLATE_NOOP("CoreText", "导入文件过大：超过 %1 MiB"), MaxImportBytes / (1024 * 1024));
}

Error tooManyRows() {
    return Text(QT_TRANSLATE_NOOP("CoreText", "导入文件超过 %1 行"), MaxImportRows);
}

}  // namespace

Result<std::vector<ImportRow>> ReadCsvImport(std::string_view text) {
    if (text.size() > MaxImportBytes) {
        return std::unexpected(tooLarge());
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (const std::optional<int> bad = firstBadUtf8Line(text)) {
        //: %1: the line of the import file
        return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件第%1行不是有效的 UTF-8 文本"), *bad);
    }
    const size_t firstLineEnd = std::min(text.find_first_of("\r\n"), text.size());
    const char separator = text.substr(0, firstLineEnd).find('\t') != std::string_view::npos ? '\t' : ',';
    CsvReader reader(text, separator);
    Record record;
    Result<bool> more = reader.next(record);
    if (!more) {
        return std::unexpected(more.error());
    }
    if (!*more) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "导入文件没有表头"));
    }
    Result<std::vector<Column>> columns = readHeader(record);
    if (!columns) {
        return std::unexpected(columns.error());
    }
    std::vector<ImportRow> rows;
    for (;;) {
        more = reader.next(record);
        if (!more) {
            return std::unexpected(more.error());
        }
        if (!*more) {
            return rows;
        }
        if (rows.size() == MaxImportRows) {
            return std::unexpected(tooManyRows());
        }
        ImportRow& row = rows.emplace_back();
        row.line = record.line;
        const size_t shared = std::min(record.fields.size(), columns->size());
        for (size_t i = 0; i < shared; ++i) {
            fieldOf(row, (*columns)[i]) = std::move(record.fields[i]);
        }
        if (record.fields.size() != columns->size()) {
            //: %1: the number of fields on the row; %2: the number of columns the header names
            row.refused = Error(Text(QT_TRANSLATE_NOOP("CoreText", "该行有 %1 个字段，表头有 %2 列"),
                                     record.fields.size(), columns->size()));
        }
    }
}

Result<std::vector<ImportRow>> ReadConfigImport(const std::string& text) {
    Result<NodeManagement> decoded = DecodeNodeManagement(text);
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    if (decoded->PeerList.size() > MaxImportRows) {
        return std::unexpected(tooManyRows());
    }
    std::vector<ImportRow> rows;
    rows.reserve(decoded->PeerList.size());
    int place = 0;
    for (const auto& peer : decoded->PeerList) {
        ImportRow& row = rows.emplace_back();
        row.line = ++place;
        row.name = peer->Name;
        row.group = peer->Group;
        row.endpoint = peer->Endpoint;
        row.rpcUser = peer->RpcUser;
        row.rpcPwd = peer->RpcPwd;
    }
    return rows;
}

Result<std::vector<ImportRow>> ReadImportFile(const std::string& path) {
    // One byte past the cap is enough to know the file is too large.
    Result<std::string> text = utils::ReadFile(path, MaxImportBytes + 1);
    if (!text) {
        return std::unexpected(text.error());
    }
    if (text->size() > MaxImportBytes) {
        return std::unexpected(tooLarge());
    }
    if (utils::IsYamlFileName(path)) {
        return ReadConfigImport(*text);
    }
    return ReadCsvImport(*text);
}

}  // namespace stakeboard
