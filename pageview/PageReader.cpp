/*
 * Turns page markup into a PageDocument. A Tokenizer walks the text tag by tag, lowering names and
 * decoding entities in attribute values. ParsePage keeps a stack of open alignment blocks and the
 * state of the current table cell, and passes meta, body, cell and img tags to small parsers for
 * transitions, colours, lengths, margins and paths. Each parser gives an empty or fallback value
 * for text it cannot read, so poor markup keeps the document's defaults instead of failing.
 * ReadPage only adds the file read and the folder that relative picture paths are resolved
 * against.
 */
#include "pageview/PageReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Files.h"

namespace brelinde::pageview {
namespace {

// The HTML whitespace set; unlike std::isspace it has no vertical tab.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text of rest up to the first sep (all of it when there is none); rest moves past the sep.
std::string_view NextItem(std::string_view& rest, char sep) {
  const size_t at = rest.find(sep);
  const std::string_view item = rest.substr(0, at);
  // Two separators in a row, or one at the end, give an empty item; the callers skip items that
  // lack a ':' or '='.
  rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
  return item;
}

// &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references; anything else stays as written,
// so a path with a bare "&" or "#" passes unchanged.
std::string DecodeEntities(std::string_view s) {
  // Names are compared without case, so "&AMP;" decodes as well.
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i + 1);
    // Only a ';' within ten characters of the '&' can end a reference; otherwise the '&' is copied
    // as plain text.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    bool done = false;
    // Numeric form: "&#65;" and "&#x41;" both give 'A'. The digits must fill the whole name, and a
    // value outside 1..255 leaves the text undecoded.
    if (name.size() > 1 && name[0] == '#') {
      unsigned value = 0;
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      auto [p, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
      if (ec == std::errc() && p == digits.data() + digits.size() && value > 0 && value < 256) {
        out += static_cast<char>(value);  // 8-bit text: only single-byte characters
        done = true;
      }
    } else {
      for (const auto& [n, c] : kNamed) {
        if (EqualsNoCase(name, n)) {
          out += c;
          done = true;
          break;
        }
      }
    }
    // On success the index jumps to the ';', which the loop's ++i then steps past; otherwise only
    // the '&' is copied, and the name that follows is copied as ordinary text.
    if (done) {
      i = semi;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One start or end tag as the Tokenizer reads it; Next overwrites the caller's Tag each time.
struct Tag {
  std::string name;  // lower case, without the slash
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case

  // Returns the first match, so of a repeated attribute the earlier one wins; nullptr means not
  // given. n must be lower case to match.
  const std::string* Attr(std::string_view n) const {
    for (const auto& [k, v] : attributes)
      if (k == n) return &v;
    return nullptr;
  }
};

// Splits markup into tags; text between them and comments are skipped.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : s_(text) {}

  bool Next(Tag& tag) {
    for (;;) {
      const size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return false;
      pos_ = lt + 1;
      // A comment ends only at "-->", so it may contain '>'; an unclosed comment swallows the rest
      // of the text.
      if (s_.substr(lt, 4) == "<!--") {
        const size_t end = s_.find("-->", lt + 4);
        pos_ = end == std::string_view::npos ? s_.size() : end + 3;
        continue;
      }
      // Doctype and processing-instruction markup ("<!DOCTYPE ...>", "<?xml ...?>") is dropped up
      // to the next '>'.
      if (pos_ < s_.size() && (s_[pos_] == '!' || s_[pos_] == '?')) {
        const size_t end = s_.find('>', pos_);
        pos_ = end == std::string_view::npos ? s_.size() : end + 1;
        continue;
      }
      // Reset first, because the caller reuses one Tag and the previous tag's attributes would
      // otherwise remain.
      tag = Tag{};
      if (pos_ < s_.size() && s_[pos_] == '/') {
        tag.closing = true;
        ++pos_;
      }
      const size_t name_start = pos_;
      while (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      // pos_ already points past the '<', so the search resumes after it: "a < b" yields no tag.
      if (pos_ == name_start) continue;  // a lone "<" is text
      tag.name = AsciiLower(s_.substr(name_start, pos_ - name_start));
      ReadAttributes(tag);
      return true;
    }
  }

 private:
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }

  // Reads name[=value] pairs up to '>' or the end of the text. A name without '=' gets an empty
  // value, so <td nowrap> still records "nowrap".
  void ReadAttributes(Tag& tag) {
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return;
      if (s_[pos_] == '>') {
        ++pos_;
        return;
      }
      // Slashes between attributes are skipped, which lets "<img src=a.jpg />" close normally.
      if (s_[pos_] == '/') {
        ++pos_;
        continue;
      }
      const size_t name_start = pos_;
      while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '=' && s_[pos_] != '>' &&
             s_[pos_] != '/')
        ++pos_;
      if (pos_ == name_start) {  // a stray "=": skip it
        ++pos_;
        continue;
      }
      std::string name = AsciiLower(s_.substr(name_start, pos_ - name_start));
      SkipSpace();
      std::string value;
      if (pos_ < s_.size() && s_[pos_] == '=') {
        ++pos_;
        SkipSpace();
        // A quoted value runs to the matching quote and may hold spaces, '>' and the other quote;
        // with no closing quote it takes the rest of the text.
        if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
          const char quote = s_[pos_++];
          const size_t end = s_.find(quote, pos_);
          const size_t stop = end == std::string_view::npos ? s_.size() : end;
          value = DecodeEntities(s_.substr(pos_, stop - pos_));
          pos_ = end == std::string_view::npos ? s_.size() : end + 1;
        } else {
          // An unquoted value stops only at whitespace or '>', so a '/' stays in it and
          // "src=pics/a.jpg" keeps its path.
          const size_t start = pos_;
          while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '>') ++pos_;
          value = DecodeEntities(s_.substr(start, pos_ - start));
        }
      }
      tag.attributes.emplace_back(std::move(name), std::move(value));
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// from_chars accepts no leading '+', hence its removal. Trailing text is ignored, so "3s" reads as
// 3; text with no leading number, and infinities or NaN, give nullopt.
std::optional<double> ParseNumber(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p == s.data() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "100%", "300", "300px"; a browser reads the leading number and ignores what follows.
Length ParseLength(std::string_view s) {
  s = Trim(s);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A negative or unreadable length comes back as kNone, the same as an absent attribute.
  if (ec != std::errc() || p == s.data() || !std::isfinite(v) || v < 0) return {};
  const std::string_view rest =
      Trim(std::string_view(p, static_cast<size_t>(s.data() + s.size() - p)));
  // The only unit told apart is '%': "50 %" is a percent, and "2em" counts as 2 pixels.
  if (!rest.empty() && rest.front() == '%') return Length::Percent(v);
  return Length::Pixels(v);
}

std::optional<int> ParsePixels(std::string_view s) {
  const Length l = ParseLength(s);
  if (l.unit != Length::Unit::kPixels) return std::nullopt;
  // Percentages and absent lengths give nullopt; the value is already non-negative, and the 1e6
  // cap keeps the cast in int range.
  return static_cast<int>(std::min(l.value, 1e6));
}

// The declarations of a style attribute, names lower case.
std::vector<std::pair<std::string, std::string>> ParseStyle(std::string_view style) {
  // Declarations without a colon, including the empty one after a trailing ';', are dropped;
  // values keep their case, and a repeated name appears twice, in order.
  std::vector<std::pair<std::string, std::string>> out;
  while (!style.empty()) {
    const std::string_view decl = NextItem(style, ';');
    const size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    out.emplace_back(AsciiLower(Trim(decl.substr(0, colon))),
                     std::string(Trim(decl.substr(colon + 1))));
  }
  return out;
}

HAlign ParseHAlign(std::string_view s, HAlign fallback) {
  s = Trim(s);
  if (EqualsNoCase(s, "center") || EqualsNoCase(s, "middle")) return HAlign::kCenter;
  if (EqualsNoCase(s, "right")) return HAlign::kRight;
  if (EqualsNoCase(s, "left")) return HAlign::kLeft;
  return fallback;
}

VAlign ParseVAlign(std::string_view s, VAlign fallback) {
  s = Trim(s);
  if (EqualsNoCase(s, "top")) return VAlign::kTop;
  if (EqualsNoCase(s, "bottom")) return VAlign::kBottom;
  if (EqualsNoCase(s, "middle") || EqualsNoCase(s, "center")) return VAlign::kMiddle;
  return fallback;
}

void ApplyBodyStyle(const std::string& style, PageDocument& doc) {
  for (const auto& [name, value] : ParseStyle(style)) {
    // Declarations apply in order, so the last one for a property wins; an unreadable colour keeps
    // the earlier value.
    if (name == "background-color" || name == "background") {
      if (auto c = ParseHtmlColor(value)) doc.background = *c;
    } else if (name == "margin") {
      std::vector<int> v;
      std::string_view rest = value;
      // Splits the shorthand on whitespace. Only pixel values are kept, so a percent or a word
      // drops out of the count.
      while (!(rest = Trim(rest)).empty()) {
        size_t end = 0;
        while (end < rest.size() && !IsSpace(rest[end])) ++end;
        if (auto px = ParsePixels(rest.substr(0, end))) v.push_back(*px);
        rest.remove_prefix(end);
      }
      // CSS order is top right bottom left, expanded to four values and then mapped to top, left,
      // bottom, right: "margin: 4px 10px" gives top 4, right 10, bottom 4, left 10. With no values
      // or more than four, the margins stay as they were.
      if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
      if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
      if (v.size() == 3) v = {v[0], v[1], v[2], v[1]};
      if (v.size() == 4) doc.margins = {v[0], v[3], v[2], v[1]};
    } else if (name == "margin-top" || name == "margin-left" || name == "margin-bottom" ||
               name == "margin-right") {
      const auto px = ParsePixels(value);
      if (!px) continue;
      if (name == "margin-top") doc.margins.top = *px;
      if (name == "margin-left") doc.margins.left = *px;
      if (name == "margin-bottom") doc.margins.bottom = *px;
      if (name == "margin-right") doc.margins.right = *px;
    }
  }
}

// The old attributes are read first and style last, so style overrides them. marginwidth and
// marginheight follow the per-side attributes and replace those pairs.
void ApplyBody(const Tag& tag, PageDocument& doc) {
  if (const auto* c = tag.Attr("bgcolor"))
    if (auto colour = ParseHtmlColor(*c)) doc.background = *colour;
  const std::pair<const char*, int Margins::*> attrs[] = {{"topmargin", &Margins::top},
                                                          {"leftmargin", &Margins::left},
                                                          {"bottommargin", &Margins::bottom},
                                                          {"rightmargin", &Margins::right}};
  for (const auto& [name, field] : attrs)
    if (const auto* v = tag.Attr(name))
      if (auto px = ParsePixels(*v)) doc.margins.*field = *px;
  if (const auto* v = tag.Attr("marginwidth"))
    if (auto px = ParsePixels(*v)) doc.margins.left = doc.margins.right = *px;
  if (const auto* v = tag.Attr("marginheight"))
    if (auto px = ParsePixels(*v)) doc.margins.top = doc.margins.bottom = *px;
  if (const auto* s = tag.Attr("style")) ApplyBodyStyle(*s, doc);
}

namespace {

// Windows takes both slashes, and a drive letter starts a full path ("C:\\x", "C:/x").
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
constexpr bool kDriveLetters = true;
#else
constexpr std::string_view kSeparators = "/";
constexpr bool kDriveLetters = false;
#endif

bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// On Windows "C:\x" and "C:/x" count as absolute, but "C:x" does not.
bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && IsSeparator(path.front())) return true;
  return kDriveLetters && path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

// A trimmed src is returned as it stands when it is empty or absolute, or when there is no base; a
// file URL becomes a local path; anything else is joined to base_dir.
std::string ResolveSource(std::string_view src, std::string_view base_dir) {
  std::string path(Trim(src));
  if (path.size() >= 7 && EqualsNoCase(std::string_view(path).substr(0, 7), "file://")) {
    // A file URL: the path after the host, with its %XX escapes undone.
    std::string_view rest = std::string_view(path).substr(7);
    const size_t slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
      unsigned v = 0;
      // A '%' needs two following characters that both read as hex ("%20" becomes a space);
      // otherwise it is copied as it stands.
      if (rest[i] == '%' && i + 2 < rest.size() &&
          std::from_chars(rest.data() + i + 1, rest.data() + i + 3, v, 16).ptr ==
              rest.data() + i + 3) {
        decoded += static_cast<char>(v);
        i += 2;
      } else {
        decoded += rest[i];
      }
    }
    // "file:///C:/x" names the drive's path, without the slash before the letter.
    if (decoded.size() >= 4 && decoded[0] == '/' && IsAbsolutePath(decoded.substr(1)))
      decoded.erase(0, 1);
    return decoded;
  }
  if (path.empty() || IsAbsolutePath(path) || base_dir.empty()) return path;
  std::string full(base_dir);
  // "pics" and "pics/" as base both give "pics/a.jpg".
  if (!IsSeparator(full.back())) full += '/';
  return full + path;
}

// The container elements whose alignment the picture inherits.
struct OpenBlock {
  std::string name;
  std::optional<HAlign> align;
};

// <center> always centres. An unknown align value counts as left, and text-align overrides it; an
// unknown text-align keeps what came before. With neither present the result is nullopt, so
// ParsePage looks further out.
std::optional<HAlign> BlockAlign(const Tag& tag) {
  if (tag.name == "center") return HAlign::kCenter;
  std::optional<HAlign> align;
  if (const auto* a = tag.Attr("align")) align = ParseHAlign(*a, HAlign::kLeft);
  if (const auto* s = tag.Attr("style"))
    for (const auto& [name, value] : ParseStyle(*s))
      if (name == "text-align") align = ParseHAlign(value, align.value_or(HAlign::kLeft));
  return align;
}

}  // namespace

std::optional<uint32_t> ParseHtmlColor(std::string_view text) {
  // Named colours are tried first, without case; otherwise an optional '#' and exactly three or
  // six hex digits, so "fff" is accepted too.
  static constexpr std::array<std::pair<std::string_view, uint32_t>, 17> kNames = {{
      {"black", 0x000000},
      {"white", 0xFFFFFF},
      {"red", 0xFF0000},
      {"green", 0x008000},
      {"blue", 0x0000FF},
      {"yellow", 0xFFFF00},
      {"gray", 0x808080},
      {"grey", 0x808080},
      {"silver", 0xC0C0C0},
      {"maroon", 0x800000},
      {"navy", 0x000080},
      {"purple", 0x800080},
      {"teal", 0x008080},
      {"olive", 0x808000},
      {"lime", 0x00FF00},
      {"aqua", 0x00FFFF},
      {"fuchsia", 0xFF00FF},
  }};
  std::string_view s = Trim(text);
  for (const auto& [name, rgb] : kNames)
    if (EqualsNoCase(s, name)) return 0xFF000000u | rgb;
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 3) return std::nullopt;
  unsigned v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  // The short form repeats each digit: 0xF times 17 is 0xFF, so "#fa0" becomes 0xFFAA00.
  if (s.size() == 3) {
    const unsigned r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
    v = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
  }
  return 0xFF000000u | v;
}

// Only blendTrans and revealTrans, in any letter case, give a transition; text without '(' or with
// another name gives kNone with duration 0.
ExitTransition ParseTransitionFilter(std::string_view content) {
  content = Trim(content);
  const size_t open = content.find('(');
  if (open == std::string_view::npos) return {};
  const std::string_view name = Trim(content.substr(0, open));
  ExitTransition t;
  if (EqualsNoCase(name, "blendTrans")) {
    t.kind = ExitTransition::Kind::kBlend;
  } else if (EqualsNoCase(name, "revealTrans")) {
    t.kind = ExitTransition::Kind::kReveal;
  } else {
    return {};
  }
  t.duration = 1.0;  // the filters' own default
  std::string_view args = content.substr(open + 1);
  const size_t close = args.find(')');
  // Without a ')' the arguments run to the end of the text.
  if (close != std::string_view::npos) args = args.substr(0, close);
  while (!args.empty()) {
    const std::string_view arg = NextItem(args, ',');
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(arg.substr(0, eq));
    std::string_view value = Trim(arg.substr(eq + 1));
    // Matching quotes round a value are removed: "blendTrans(duration='0.5')" gives kBlend lasting
    // 0.5 s.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = Trim(value.substr(1, value.size() - 2));
    if (EqualsNoCase(key, "duration")) {
      if (auto d = ParseNumber(value)) t.duration = *d;
    } else if (EqualsNoCase(key, "transition") && t.kind == ExitTransition::Kind::kReveal) {
      // The clamp keeps the cast within int; a fractional value is truncated toward zero.
      if (auto n = ParseNumber(value)) t.reveal = static_cast<int>(std::clamp(*n, -1e9, 1e9));
    }
  }
  return t;
}

// A single pass over the tags, with no tree. blocks holds the open alignment containers, and
// in_cell and cell_valign hold the state of the current cell. Only the first img is taken, and
// only the first cell's size.
PageDocument ParsePage(std::string_view html, std::string_view base_dir) {
  PageDocument doc;
  Tokenizer tokens(html);
  Tag tag;
  std::vector<OpenBlock> blocks;
  bool in_cell = false;
  VAlign cell_valign = VAlign::kMiddle;
  bool seen_cell = false;
  while (tokens.Next(tag)) {
    if (tag.closing) {
      // Close the innermost open block of that name, and what was left open inside it.
      for (size_t i = blocks.size(); i-- > 0;) {
        if (blocks[i].name == tag.name) {
          blocks.resize(i);
          break;
        }
      }
      // After a cell or table closes, a later picture is laid out against the content area instead
      // of a cell.
      if (tag.name == "td" || tag.name == "th" || tag.name == "table") in_cell = false;
      continue;
    }
    if (tag.name == "meta") {
      const auto* equiv = tag.Attr("http-equiv");
      const auto* content = tag.Attr("content");
      // A later Page-Exit meta replaces an earlier one, and one with an unknown filter resets the
      // transition to kNone.
      if (equiv && content && EqualsNoCase(Trim(*equiv), "page-exit"))
        doc.exit = ParseTransitionFilter(*content);
    } else if (tag.name == "body") {
      ApplyBody(tag, doc);
    } else if (tag.name == "td" || tag.name == "th") {
      in_cell = true;
      cell_valign = VAlign::kMiddle;
      if (const auto* v = tag.Attr("valign")) cell_valign = ParseVAlign(*v, VAlign::kMiddle);
      if (!seen_cell) {
        seen_cell = true;
        // A percentage size gives nullopt here, and the layout then uses the content area's size.
        if (const auto* w = tag.Attr("width")) doc.cell_width = ParsePixels(*w);
        if (const auto* h = tag.Attr("height")) doc.cell_height = ParsePixels(*h);
      }
      blocks.push_back({tag.name, BlockAlign(tag)});
    } else if (tag.name == "div" || tag.name == "center" || tag.name == "p") {
      blocks.push_back({tag.name, BlockAlign(tag)});
    } else if (tag.name == "img" && !doc.image) {
      PageImage image;
      if (const auto* src = tag.Attr("src")) image.src = ResolveSource(*src, base_dir);
      if (const auto* w = tag.Attr("width")) image.width = ParseLength(*w);
      if (const auto* h = tag.Attr("height")) image.height = ParseLength(*h);
      // The innermost enclosing block that states an alignment decides; with none, the picture
      // stays left.
      for (size_t i = blocks.size(); i-- > 0;) {
        if (blocks[i].align) {
          image.align = *blocks[i].align;
          break;
        }
      }
      image.in_cell = in_cell;
      image.valign = in_cell ? cell_valign : VAlign::kTop;
      doc.image = std::move(image);
    }
  }
  return doc;
}

PageDocument ReadPage(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  // The folder keeps its trailing separator. A bare file name gives an empty folder, so relative
  // sources stay relative.
  const size_t slash = path.find_last_of(kSeparators);
  const std::string_view dir =
      slash == std::string::npos ? std::string_view{} : std::string_view(path).substr(0, slash + 1);
  return ParsePage(text, dir);
}

}  // namespace brelinde::pageview
