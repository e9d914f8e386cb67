/*
 * Checks the HTML card that CardPage makes from a decoded layout, mostly by parsing the page
 * rather than searching its text. HtmlReader turns the page into a tree of Node and refuses markup
 * that does not nest; the tests then query that tree by class and tag. The main, parameterised
 * test renders one table twice, as a card and as ShowTable's report, reduces both to a Presented
 * and compares them, so neither rendering can drop or alter an entry alone. The remaining tests
 * cover headings, the header's facts, self-containment, escaping of titles, and the two date
 * helpers.
 */
#include "kbdtable/table_card.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "kbdtable/table_show.h"
#include "support/layout_images.h"
#include "support/sample_drive.h"

namespace deadkeys {
namespace {

using testing::FullTableLayout;
using testing::LayoutFile;

// A small HTML reader, strict enough to catch a page that does not nest: elements with their
// attributes, text with its character references decoded, <style> read as raw text.
struct Node {
  std::string tag;  // empty for text
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  // The attribute is split at whitespace and compared word by word, so class="cell wide" has the
  // class "cell" while class="cells" does not.
  bool HasClass(const std::string& name) const {
    auto found = attributes.find("class");
    if (found == attributes.end()) return false;
    std::istringstream classes(found->second);
    for (std::string word; classes >> word;) {
      if (word == name) return true;
    }
    return false;
  }
  // A text node has no children and an element other than <style> has no text of its own, so own
  // text followed by the children's gives the document order.
  std::string Text() const {
    std::string all = text;
    for (const auto& child : children) all += child->Text();
    return all;
  }
  // Walks the descendants depth first, parents before their children, and leaves out the node it
  // is called on. A match inside another match is listed too. The pointers belong to the tree and
  // die with the page.
  void Find(const std::function<bool(const Node&)>& wanted, std::vector<const Node*>& found) const {
    for (const auto& child : children) {
      if (wanted(*child)) found.push_back(child.get());
      child->Find(wanted, found);
    }
  }
  std::vector<const Node*> WithClass(const std::string& name) const {
    std::vector<const Node*> found;
    Find([&](const Node& node) { return node.HasClass(name); }, found);
    return found;
  }
  std::vector<const Node*> WithTag(const std::string& tag) const {
    std::vector<const Node*> found;
    Find([&](const Node& node) { return node.tag == tag; }, found);
    return found;
  }
  // Null when there is no such element, for parts of the card that may be absent, such as the name
  // of a panel; First is for the parts that must be there.
  const Node* FirstWithClass(const std::string& name) const {
    std::vector<const Node*> found = WithClass(name);
    return found.empty() ? nullptr : found.front();
  }
  // The same where the page must have one: a page without it fails the test that asked.
  const Node& First(const std::string& name) const {
    const Node* first = FirstWithClass(name);
    if (!first) throw std::runtime_error("the page has no element of class " + name);
    return *first;
  }
};

// One reader reads one page: the position and the first error are kept in the object and are not
// reset by Read. It covers just the markup the card needs and is no general HTML parser.
class HtmlReader {
 public:
  // Keeps a reference, so the string must outlive the reader. A temporary is enough for
  // HtmlReader(broken).Read(&error), because it lives to the end of that full expression.
  explicit HtmlReader(const std::string& html) : html_(html) {}

  // The document, or an error naming the place where the page is not well formed.
  std::unique_ptr<Node> Read(std::string* error) {
    auto document = std::make_unique<Node>();
    document->tag = "#document";
    // The elements still open, innermost last, with the document itself at the bottom. The raw
    // pointers stay good while the tree grows, since a growing children vector moves the
    // unique_ptrs and not the nodes they own.
    std::vector<Node*> open = {document.get()};
    while (at_ < html_.size() && error_.empty()) {
      if (html_.compare(at_, 2, "<!") == 0) {
        // The doctype is skipped and leaves no node. When its > is missing, Next has set error_,
        // which ends the loop.
        if (std::optional<std::size_t> end = Next(">", at_)) at_ = *end + 1;
      } else if (html_.compare(at_, 2, "</") == 0) {
        std::optional<std::size_t> end = Next(">", at_);
        if (!end) break;
        std::string tag = html_.substr(at_ + 2, *end - at_ - 2);
        // An end tag must match the innermost open element, and the document is never popped. In
        // "<p><b>x</p></b>" the </p> at 7 meets an open <b> and is refused.
        if (open.size() < 2 || open.back()->tag != tag) {
          error_ =
              "</" + tag + "> at " + std::to_string(at_) + " closes <" + open.back()->tag + ">";
          break;
        }
        open.pop_back();
        at_ = *end + 1;
      } else if (html_[at_] == '<') {
        std::unique_ptr<Node> element = ReadStartTag();
        if (!element) break;
        // Taken before the move below, which leaves element null.
        Node* node = element.get();
        open.back()->children.push_back(std::move(element));
        // Style sheets may hold > and other characters that mean something in markup, so
        // everything up to the end tag is taken undecoded. The end tag, 8 characters long, is
        // consumed here, which is why a style element is never put on the open stack.
        if (node->tag == "style") {
          std::optional<std::size_t> end = Next("</style>", at_);
          if (!end) break;
          node->text = html_.substr(at_, *end - at_);
          at_ = *end + 8;
        } else if (node->tag != "meta") {
          open.push_back(node);
        }
      } else {
        // Without another < the search gives npos, the largest size there is, so the minimum
        // becomes the end of the page.
        std::size_t end = std::min(html_.find('<', at_), html_.size());
        auto text = std::make_unique<Node>();
        text->text = Decoded(html_.substr(at_, end - at_));
        open.back()->children.push_back(std::move(text));
        at_ = end;
      }
    }
    // Only the document may be left. "<ul><li>x</li>" ends with the ul still open and is refused
    // here, not in the loop.
    if (error_.empty() && open.size() != 1) error_ = "<" + open.back()->tag + "> is never closed";
    *error = error_;
    return error_.empty() ? std::move(document) : nullptr;
  }

 private:
  // Where `what` next stands; the page ends too soon when it does not.
  std::optional<std::size_t> Next(std::string_view what, std::size_t from) {
    // On failure this sets error_ as well as returning nothing, so callers can simply stop and the
    // message still reaches Read's caller.
    std::size_t found = html_.find(what, from);
    if (found != std::string::npos) return found;
    error_ = "the page ends inside the markup at " + std::to_string(from);
    return std::nullopt;
  }

  // Starts with at_ on the < and, on success, leaves it just past the >. A null result comes with
  // error_ set.
  std::unique_ptr<Node> ReadStartTag() {
    auto node = std::make_unique<Node>();
    std::size_t start = at_++;
    // The cast matters: isalnum is undefined for a negative char, which a byte of a UTF-8 sequence
    // can be where char is signed.
    while (at_ < html_.size() && std::isalnum(static_cast<unsigned char>(html_[at_]))) {
      node->tag += html_[at_++];
    }
    // In "<p>a < b</p>" the < at 5 is followed by a blank, so no name is read and the page is
    // refused instead of the < passing as text.
    if (node->tag.empty()) {
      error_ = "a bare < at " + std::to_string(start);
      return nullptr;
    }
    while (at_ < html_.size() && html_[at_] != '>') {
      if (html_[at_] == ' ') {
        ++at_;
        continue;
      }
      // Attributes must have the form name="value". The search may run past the current attribute:
      // for one without a value, the name would swallow everything up to the next =", and the
      // check for blanks, brackets and quotes below catches that.
      std::optional<std::size_t> equals = Next("=\"", at_);
      if (!equals) return nullptr;
      std::string name = html_.substr(at_, *equals - at_);
      std::optional<std::size_t> close = Next("\"", *equals + 2);
      if (!close) return nullptr;
      if (name.empty() || name.find_first_of(" <>\"'") != std::string::npos) {
        error_ = "a malformed attribute at " + std::to_string(at_);
        return nullptr;
      }
      // Values are decoded like text, so a test sees what a browser would. A repeated attribute
      // replaces the earlier one.
      node->attributes[name] = Decoded(html_.substr(*equals + 2, *close - *equals - 2));
      at_ = *close + 1;
    }
    if (at_ == html_.size()) {
      error_ = "the page ends inside <" + node->tag + ">";
      return nullptr;
    }
    ++at_;
    return node;
  }

  // Turns the five references listed into their characters, in a single pass: "&amp;lt;" becomes
  // "&lt;" and is not decoded again. Any other reference, such as "&#60;", counts as an unescaped
  // & and fails the running test through EXPECT_NE, without setting error_.
  static std::string Decoded(const std::string& text) {
    static const std::map<std::string, std::string> kReferences = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t end = text.find(';', i);
      bool reference = text[i] == '&' && end != std::string::npos &&
                       kReferences.count(text.substr(i + 1, end - i - 1));
      if (reference) {
        decoded += kReferences.at(text.substr(i + 1, end - i - 1));
        // Continue after the semicolon; the loop's own increment steps over it.
        i = end;
      } else {
        // A bare & or < in text would be markup that no escaping caught.
        EXPECT_NE(text[i], '&') << "an unescaped & in: " << text;
        decoded += text[i];
      }
    }
    return decoded;
  }

  const std::string& html_;
  std::size_t at_ = 0;
  std::string error_;
};

// A page that cannot be read fails the test with the reader's message, but the function still
// returns null, so callers assert on the result before using it.
std::unique_ptr<Node> ReadPage(const std::string& html) {
  std::string error;
  std::unique_ptr<Node> document = HtmlReader(html).Read(&error);
  EXPECT_TRUE(document) << error;
  return document;
}

// The reader's own check: what it accepts nests, so the card's structure can be trusted to it.
TEST(TableCardTest, TheTestsHtmlReaderRefusesBrokenPages) {
  // One fault each: crossed end tags, an element left open, an attribute value without its closing
  // quote, a bare <, and a doctype without its >.
  for (const char* broken : {"<p><b>x</p></b>", "<ul><li>x</li>", "<p class=\"a>x</p>",
                             "<p>a < b</p>", "<!DOCTYPE html"}) {
    std::string error;
    EXPECT_FALSE(HtmlReader(broken).Read(&error)) << broken;
    EXPECT_NE(error, "") << broken;
  }
}

// The table as either rendering presents it, in show's notation: "<20>" for the blank and
// "<XX>" for a byte shown in hex.
struct Block {
  std::string glyph;
  // Base and result pairs in the order presented. Comparison is member by member, so a different
  // order of cells counts as a difference.
  std::vector<std::pair<std::string, std::string>> cells;
  bool operator==(const Block&) const = default;
};
struct Presented {
  std::vector<Block> blocks;
  std::vector<std::string> uncovered;  // "entry 9 (~ n)"
  std::vector<std::string> problems;   // the rest, as sentences
  bool operator==(const Presented&) const = default;
};

// Lets a failed comparison print both presentations readably, one block to a line.
std::ostream& operator<<(std::ostream& out, const Presented& presented) {
  for (const Block& block : presented.blocks) {
    out << "\n[" << block.glyph << "]";
    for (const auto& [base, result] : block.cells) out << " " << base << "=" << result;
  }
  for (const std::string& entry : presented.uncovered) out << "\nuncovered: " << entry;
  for (const std::string& problem : presented.problems) out << "\nproblem: " << problem;
  return out;
}

// Reads the report line by line. Heading lines open a block, indented lines below add cells to the
// latest block, and everything after "Problems:" is a problem. Other lines, such as general facts
// about the table, are passed over.
Presented FromShow(const std::string& report) {
  Presented presented;
  std::istringstream lines(report);
  bool in_problems = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "Problems:") {
      in_problems = true;
    } else if (in_problems) {
      // Drops the two characters that lead each line of the list; substr throws on a line shorter
      // than that.
      std::string problem = line.substr(2);
      // Entries past the count have a list of their own on the card, so they are separated here
      // and cut to what that list shows: "entry 9 (~ n)".
      std::size_t uncovered = problem.find(": not covered by the count");
      if (uncovered != std::string::npos) {
        presented.uncovered.push_back(problem.substr(0, uncovered));
      } else {
        presented.problems.push_back(problem);
      }
    } else if (line.starts_with("Dead key ") || line.starts_with("Byte ")) {
      // The glyph starts after "Byte ", 5 characters, or two past the first ": ", and runs up to "
      // (0x". Its length is not assumed, as one character may take several bytes in UTF-8.
      std::size_t glyph = line.starts_with("Byte ") ? 5 : line.find(": ") + 2;
      // The cells are filled in by the indented lines that follow.
      presented.blocks.push_back({line.substr(glyph, line.find(" (0x") - glyph), {}});
    } else if (line.starts_with("  ") && !presented.blocks.empty()) {
      std::istringstream tokens(line);
      // Tokens alternate between base and result. Splitting at whitespace works because the report
      // writes a blank as "<20>" and not as itself.
      for (std::string base, result; tokens >> base >> result;) {
        // An entry the count leaves without a result is listed under the panels instead.
        if (result != "<none>") presented.blocks.back().cells.push_back({base, result});
      }
    }
  }
  return presented;
}

// Only the expected forms are translated: the word "space" to "<20>" and, say, hex "0x9F" to
// "<9F>". A different word, or the blank given in hex, becomes a string made to match nothing in
// the report, so the comparison fails and shows it.
std::string InShowNotation(const Node& span) {
  if (span.HasClass("word")) return span.Text() == "space" ? "<20>" : "word " + span.Text();
  // The blank is named, never given in hex.
  if (span.HasClass("hex")) {
    return span.Text() == "0x20" ? "hex 0x20" : "<" + span.Text().substr(2) + ">";
  }
  return span.Text();
}

// Collects panels, cells and lists in page order. First throws when a panel lacks its glyph or a
// cell its key or result, which fails the test instead of leaving a gap.
Presented FromCard(const Node& page) {
  Presented presented;
  for (const Node* panel : page.WithClass("panel")) {
    Block block{InShowNotation(panel->First("glyph")), {}};
    for (const Node* cell : panel->WithClass("cell")) {
      block.cells.push_back(
          {InShowNotation(cell->First("key")), InShowNotation(cell->First("gives"))});
    }
    presented.blocks.push_back(block);
  }
  for (const Node* list : page.WithClass("uncovered")) {
    for (const Node* item : list->WithTag("li")) presented.uncovered.push_back(item->Text());
  }
  for (const Node* list : page.WithClass("problems")) {
    for (const Node* item : list->WithTag("li")) presented.problems.push_back(item->Text());
  }
  return presented;
}

std::string SampleLayout(const std::string& name) {
  return testing::SampleFile("WINDOWS/SYSTEM/" + name);
}

// The date is fixed, so the page does not depend on the day the tests run, and the header test can
// expect it word for word.
std::string Card(const std::string& file, CodePage code_page = CodePage::kWindows1252,
                 const std::string& title = "K.KBD") {
  return CardPage(DecodeCompositionTable(file), {title, "2026-12-22"}, code_page);
}

struct Layout {
  const char* name;
  std::string file;  // or, when empty, the sample layout of this name
  CodePage code_page = CodePage::kWindows1252;
  const char* sample = "";
};

// googletest finds this by argument-dependent lookup and prints the name for a failed case;
// otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class CardMatchesShowTest : public ::testing::TestWithParam<Layout> {};

TEST_P(CardMatchesShowTest, PanelsCellsAndProblemsAreWhatShowReports) {
  const Layout& layout = GetParam();
  // One decoded table feeds both renderings, so a difference can only come from how they present
  // it.
  CompositionTable table =
      DecodeCompositionTable(layout.file.empty() ? SampleLayout(layout.sample) : layout.file);
  std::unique_ptr<Node> page = ReadPage(CardPage(table, {"K.KBD", "2026-12-22"}, layout.code_page));
  ASSERT_TRUE(page);
  Presented shown = FromShow(ShowTable(table, "K.KBD", layout.code_page));
  EXPECT_EQ(FromCard(*page), shown) << "show:" << shown;
  // Guards against two empty presentations agreeing: a readable table must show at least one
  // block, and an unreadable one none.
  EXPECT_EQ(shown.blocks.empty(), !table.Readable());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. Literals are split after an escape such as \xB4 where a letter like a follows,
// because a hex escape takes in every hex digit after it. KBDSP runs under three code pages, as
// the same bytes then stand for different characters.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CardMatchesShowTest,
    ::testing::Values(
        Layout{"KBDSP", "", CodePage::kWindows1252, "KBDSP.KBD"},
        Layout{"KBDPO", "", CodePage::kWindows1252, "KBDPO.KBD"},
        Layout{"KBDSP_850", "", CodePage::kDos850, "KBDSP.KBD"},
        Layout{"KBDSP_437", "", CodePage::kDos437, "KBDSP.KBD"}, Layout{"Full", FullTableLayout()},
        Layout{"Full_850", FullTableLayout(), CodePage::kDos850},
        // Undefined and invisible results, a foreign dead key, an entry past the count.
        Layout{"Problems", LayoutFile("\xB4"
                                      "a\xB4x\xB4 ` ^ \x9F"
                                      "a\xA8 ~ \xA8\xAD~n",
                                      "\xE1\x81\xB4`^!\xA8\xA0~", "\xB4`^\xA8~", 435, 9)},
        Layout{"RepeatedBase", LayoutFile("\xB4"
                                          "a\xB4"
                                          "a\xB4 ` ^ \xA8 ~ ",
                                          "\xE1\xE0\xB4`^\xA8~")},
        Layout{"RepeatedDeadKey", LayoutFile("\xB4"
                                             "a\xB4 ` ^ \xB4 ~ ",
                                             "\xE1\xB4`^\xB4~", "\xB4`^\xB4~")},
        // Markup characters as bases and results.
        Layout{"Markup", LayoutFile("\xB4<\xB4&` ^\"\xA8'~>", "&<\"'>`", "\xB4`^\xA8~")},
        Layout{"DeadKeysOfNoAccent", LayoutFile("\x81"
                                                "a\x81 \x01 ",
                                                "xy!", "\x81\x01^\xA8~")},
        Layout{"NoSignatureNoTable", "MZ" + std::string(40, 'x')}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(TableCardTest, HeadsEachPanelWithTheAccentsGlyphAndName) {
  struct Case {
    std::string dead_keys;
    CodePage code_page;
    std::vector<std::string> headings;
  };
  // The first two cases are the same accents in two code pages: acute is 0xB4 in Windows-1252 and
  // 0xEF in DOS 850, yet the headings must agree. The third has a visible character that is no
  // known accent and is named by its byte, a byte without a character, and the blank.
  const std::vector<Case> cases = {
      {"\xB4`^\xA8~",
       CodePage::kWindows1252,
       {"´ acute", "` grave", "^ circumflex", "¨ diaeresis", "~ tilde"}},
      {"\xEF`^\xF9~",
       CodePage::kDos850,
       {"´ acute", "` grave", "^ circumflex", "¨ diaeresis", "~ tilde"}},
      {"\x88\x98'\x81 ",
       CodePage::kWindows1252,
       {"ˆ circumflex", "˜ tilde", "' 0x27", "0x81", "space 0x20"}},
  };
  for (const Case& c : cases) {
    std::string pairs;
    // Every dead key gets the base a, so each has one entry and therefore a panel; the five
    // results "bcdef" match the five pairs.
    for (char dead_key : c.dead_keys) pairs += {dead_key, 'a'};
    std::unique_ptr<Node> page =
        ReadPage(Card(LayoutFile(pairs, "bcdef", c.dead_keys), c.code_page));
    ASSERT_TRUE(page);
    std::vector<std::string> headings;
    for (const Node* panel : page->WithClass("panel")) {
      // The name may be missing: for 0x81 the glyph is already the byte in hex, and the heading is
      // that alone.
      const Node* name = panel->FirstWithClass("name");
      headings.push_back(panel->First("glyph").Text() + (name ? " " + name->Text() : ""));
    }
    EXPECT_EQ(headings, c.headings);
  }
}

TEST(TableCardTest, TheHeaderNamesTheFileItsTableAndTheDate) {
  std::unique_ptr<Node> page =
      ReadPage(Card(SampleLayout("KBDPO.KBD"), CodePage::kDos850, "KBDPO.KBD"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->WithTag("title").at(0)->Text(), "KBDPO.KBD: dead keys");
  EXPECT_EQ(page->WithTag("h1").at(0)->Text(), "KBDPO.KBD");
  std::vector<std::string> facts;
  for (const Node* item : page->First("facts").WithTag("li")) {
    facts.push_back(item->Text());
  }
  // The whole list is compared, so an added, missing or reordered fact fails too.
  EXPECT_EQ(facts, (std::vector<std::string>{
                       "Table start: position 436, as in the Portuguese layout", "Entry count: 31",
                       "Characters: DOS 850", "Date: 2026-12-22"}));
  EXPECT_EQ(page->First("fine").Text(), "No problems found.");

  // A file without a readable table still gives a well-formed page, but with no panels and without
  // the facts about table start and entry count.
  page = ReadPage(Card("DS" + std::string(30, 'x')));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->WithClass("panel").empty());
  EXPECT_EQ(page->First("facts").WithTag("li").size(), 2u);  // code page and date
}

TEST(TableCardTest, NeedsNothingFromOutsideThePage) {
  std::string html = Card(FullTableLayout());
  std::unique_ptr<Node> page = ReadPage(html);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->WithTag("script").empty());
  std::vector<const Node*> linking;
  // Find is used directly because the condition mixes attributes and tags: anything that could
  // load or lead to something outside the page.
  page->Find(
      [](const Node& node) {
        return node.attributes.count("src") || node.attributes.count("href") ||
               node.tag == "link" || node.tag == "img";
      },
      linking);
  EXPECT_TRUE(linking.empty());
  // A style sheet can fetch files by itself, through url( or @import, so its raw text is searched
  // as well. The print rules are checked here too; break-inside:avoid is what asks a browser not
  // to split a box between pages.
  const std::string style = page->WithTag("style").at(0)->text;
  EXPECT_EQ(style.find("url("), std::string::npos);
  EXPECT_EQ(style.find("@import"), std::string::npos);
  EXPECT_NE(style.find("@media print"), std::string::npos);
  EXPECT_NE(style.find("break-inside:avoid"), std::string::npos);
}

TEST(TableCardTest, ATitleOrFileNameCannotMakeMarkup) {
  struct Case {
    std::string title;
    std::string shown;
  };
  // Text that is valid must come back unchanged after decoding. Each byte that is not valid UTF-8,
  // and each control character, comes back as U+FFFD: \xFF\xC3 gives two of them, since \xC3
  // starts a sequence that the blank breaks off.
  const std::vector<Case> cases = {
      {"<script>alert(1)</script>", "<script>alert(1)</script>"},
      {"</title><b>bold</b>", "</title><b>bold</b>"},
      {"Tom & \"Jerry\" 'keys'", "Tom & \"Jerry\" 'keys'"},
      {"&amp; &#60;", "&amp; &#60;"},
      {"caf\xC3\xA9.kbd", "café.kbd"},
      {"bad \xFF\xC3 bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
      {"\x1B[31mred\x7F", "\xEF\xBF\xBD[31mred\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Node> page =
        ReadPage(Card(SampleLayout("KBDSP.KBD"), CodePage::kWindows1252, c.title));
    ASSERT_TRUE(page) << c.title;
    EXPECT_EQ(page->WithTag("title").at(0)->Text(), c.shown + ": dead keys");
    EXPECT_EQ(page->WithTag("h1").at(0)->Text(), c.shown);
    // Equal text alone would not prove that no element was made, so the tags from the titles are
    // looked for as well.
    EXPECT_TRUE(page->WithTag("script").empty()) << c.title;
    EXPECT_TRUE(page->WithTag("b").empty()) << c.title;
  }
}

TEST(TableCardTest, DatesADayFromSecondsSince1970) {
  // Edges: 86399 is the last second of the first day, 951782400 falls on a leap day in a year
  // divisible by 400, and 253402300799 is the last second of the year 9999. 1797940800 is a noon,
  // 43200 seconds past a whole number of days, so the time of day must be dropped.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "1970-01-01"},          {86399, "1970-01-01"},        {951782400, "2000-02-29"},
      {1797940800, "2026-12-22"}, {253402300799, "9999-12-31"},
  };
  for (const auto& [seconds, day] : cases) EXPECT_EQ(CardDate(seconds), day) << seconds;
}

TEST(TableCardTest, ReadsSourceDateEpochAsWholeSecondsOnly) {
  // The greatest value accepted is the last second of 9999; one more is refused. A number too long
  // for 64 bits must be refused and not wrap round. A sign, a leading blank or trailing
  // characters, which strtoll would let through, are refused as well.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"0", 0},
      {"1797940800", 1797940800},
      {"253402300799", 253402300799},
      {"253402300800", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseEpochSeconds(text), seconds) << text;
}

}  // namespace
}  // namespace deadkeys
