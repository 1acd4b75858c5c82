// docs/diagnostics.md against the code: the ids its tables list are exactly those the module
// reports (serializer codes at their SerializerCode:: report sites, catalogue ids at their
// channel report sites), with the module's own texts and function names.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <portway/Strings.h>

#include "foundation/MessageCatalogue.h"
#include "foundation/SerializerCodes.h"
#include "foundation/SerializerMessages.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PORTWAY_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Row {
    std::string text;                    // between the backticks of the text cell
    std::vector<std::string> functions;  // the backticked names of the function cell
};

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line.substr(1));  // past the leading '|'
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

std::vector<std::string> Backticked(const std::string& cell) {
    std::vector<std::string> names;
    const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Table rows whose first cell is a number, and the literal-text rows ("(text)").
struct Tables {
    std::map<uint32_t, Row> ids;
    std::vector<Row> texts;
};

Tables ReadTables() {
    Tables tables;
    std::istringstream doc(ReadFile(kRoot / "docs/diagnostics.md"));
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() < 6) continue;
        const std::vector<std::string> text = Backticked(cells[1]);
        Row row{text.empty() ? "" : text.front(), Backticked(cells[3])};
        if (cells[0] == "(text)") {
            tables.texts.push_back(row);
        } else if (std::regex_match(cells[0], std::regex("[0-9]+"))) {
            const auto id = static_cast<uint32_t>(std::stoul(cells[0]));
            EXPECT_TRUE(tables.ids.emplace(id, row).second) << "listed twice: " << id;
        }
    }
    return tables;
}

std::vector<fs::path> ModuleSources() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
        if (entry.path().extension() == ".cpp") files.push_back(entry.path());
    }
    return files;
}

// The codes reported in src/: every SerializerCode:: name used outside the ready message
// source, by the value SerializerCodes.h gives it.
std::set<uint32_t> ReportedSerializerCodes() {
    std::map<std::string, uint32_t> values;
    const std::string header = ReadFile(kRoot / "src/foundation/SerializerCodes.h");
    const std::regex definition(R"(constexpr uint32_t (k\w+) = (\d+);)");
    for (std::sregex_iterator it(header.begin(), header.end(), definition), end; it != end; ++it) {
        values[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
    }
    std::set<uint32_t> codes;
    const std::regex use(R"(SerializerCode::(k\w+))");
    for (const fs::path& file : ModuleSources()) {
        if (file.filename() == "SerializerMessages.cpp") continue;
        const std::string text = ReadFile(file);
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
            const auto found = values.find((*it)[1]);
            EXPECT_NE(found, values.end()) << (*it)[1] << " in " << file;
            if (found != values.end()) codes.insert(found->second);
        }
    }
    return codes;
}

// The catalogue ids reported in src/: a constant holding a catalogue id that the same file
// passes to a channel's Report.
std::set<uint32_t> ReportedCatalogueIds() {
    std::set<uint32_t> ids;
    const std::regex constant(R"(constexpr uint32_t (k\w+) = (\d+);)");
    for (const fs::path& file : ModuleSources()) {
        const std::string text = ReadFile(file);
        for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it) {
            const auto id = static_cast<uint32_t>(std::stoul((*it)[2]));
            if (BM::Catalogue::Text(id) == nullptr) continue;
            const std::regex report(R"(\.Report\([^;]*\b)" + (*it)[1].str() + R"(\b)");
            if (std::regex_search(text, report)) ids.insert(id);
        }
    }
    return ids;
}

TEST(DiagnosticsTable, ListsExactlyTheIdsTheModuleReports) {
    std::set<uint32_t> reported = ReportedSerializerCodes();
    // Code 0 is reported but never delivered (id 0 means no message): the page says so in
    // prose instead of a row.
    EXPECT_EQ(reported.count(SerializerCode::kUnknownObject), 1u);
    reported.erase(SerializerCode::kUnknownObject);
    const std::set<uint32_t> catalogue = ReportedCatalogueIds();
    EXPECT_EQ(catalogue, (std::set<uint32_t>{4096, 4097}));
    reported.insert(catalogue.begin(), catalogue.end());

    std::set<uint32_t> listed;
    for (const auto& [id, row] : ReadTables().ids) listed.insert(id);
    EXPECT_EQ(listed, reported);
}

TEST(DiagnosticsTable, TextsAreTheModulesOwn) {
    const BM::Diag::MessageSource& source = BM::Diag::SerializerMessageSource();
    for (const auto& [id, row] : ReadTables().ids) {
        SCOPED_TRACE(id);
        const wchar_t* text = nullptr;
        if (id >= source.firstId && id <= source.lastId) {
            text = source.texts[id - source.firstId];
        } else {
            text = BM::Catalogue::Text(id);
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(row.text, BM::UTF16StringToUTF8String(text));
    }
}

// Every function and literal text the page names occurs as a literal in the module's code.
TEST(DiagnosticsTable, FunctionsAndLiteralTextsOccurInTheCode) {
    std::string code;
    for (const fs::path& file : ModuleSources()) code += ReadFile(file);
    const Tables tables = ReadTables();
    ASSERT_EQ(tables.texts.size(), 2u);
    for (const Row& row : tables.texts) {
        EXPECT_NE(code.find("L\"" + row.text + "\""), std::string::npos) << row.text;
    }
    std::vector<Row> rows = tables.texts;
    for (const auto& [id, row] : tables.ids) rows.push_back(row);
    for (const Row& row : rows) {
        EXPECT_FALSE(row.functions.empty()) << row.text;
        for (const std::string& function : row.functions) {
            EXPECT_NE(code.find('"' + function + '"'), std::string::npos) << function;
        }
    }
}

}  // namespace
