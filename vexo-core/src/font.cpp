#include "vexo/font.hpp"

#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

namespace vexo {

namespace {

// ---- Values and statements ----
//
// All values of one read live in one flat table. A Str or an Ident is a range
// of `bytes`; a List is a range of `items`, which holds the indices of its
// values. Nested lists therefore need no recursion to build, compare or free,
// and a name given a value by Define shares that value by its index instead
// of copying it for each use.

enum class ValueKind : uint8_t { Int, Str, Ident, List };

using ValueId = size_t;

struct FontValue {
    ValueKind kind = ValueKind::Int;
    int32_t number = 0;  // Int
    size_t begin = 0;    // Str, Ident: range of Program::bytes; List: of Program::items
    size_t end = 0;
};

struct Statement {
    uint64_t line = 0;  // the line of its first value
    size_t begin = 0;   // its values, the command word first: range of Program::items
    size_t end = 0;
};

struct Program {
    std::vector<FontValue> values;
    std::string bytes;
    std::vector<ValueId> items;
    std::vector<Statement> statements;

    size_t size(ValueId id) const { return values[id].end - values[id].begin; }
    std::string_view text(ValueId id) const {
        return std::string_view(bytes).substr(values[id].begin, size(id));
    }
    ValueId item(ValueId list, size_t i) const { return items[values[list].begin + i]; }
    ValueKind kind(ValueId id) const { return values[id].kind; }
    int32_t number(ValueId id) const { return values[id].number; }
};

// Bytes as text: each byte becomes the character of the same code.
std::string latin1_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

FontError parse_error(uint64_t line, std::string msg) {
    return FontError{FontError::Parse{line, std::move(msg)}};
}

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool is_ident_start(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_ident_byte(uint8_t c) {
    return is_ident_start(c) || is_digit(c);
}

// ---- First pass: the text cut into statements ----

class Scanner {
public:
    Scanner(std::span<const uint8_t> in, Program& program) : in_(in), p_(program) {}

    Result<void, FontError> scan_statements() {
        // The values of the open statement and of every open list, in one
        // stack; `open` holds where each open list's values begin.
        std::vector<ValueId> pending;
        std::vector<size_t> open;
        while (true) {
            skip_space(false);
            if (pos_ == in_.size()) return {};
            const uint64_t statement_line = line_;
            pending.clear();
            open.clear();
            while (true) {
                const bool in_list = !open.empty();
                skip_space(in_list);
                if (pos_ == in_.size()) {
                    if (in_list) return err(parse_error(line_, "unterminated list"));
                    return err(parse_error(statement_line, "missing `;`"));
                }
                const uint8_t c = in_[pos_];
                if (!in_list && c == ';') {
                    ++pos_;
                    const size_t begin = p_.items.size();
                    p_.items.insert(p_.items.end(), pending.begin(), pending.end());
                    p_.statements.push_back(Statement{statement_line, begin, p_.items.size()});
                    break;
                }
                if (in_list && c == ')') {
                    ++pos_;
                    const size_t start = open.back();
                    open.pop_back();
                    const size_t begin = p_.items.size();
                    p_.items.insert(p_.items.end(), pending.begin() + static_cast<ptrdiff_t>(start),
                                    pending.end());
                    pending.resize(start);
                    pending.push_back(
                        add_value(FontValue{ValueKind::List, 0, begin, p_.items.size()}));
                    continue;
                }
                if (c == '(') {
                    ++pos_;
                    open.push_back(pending.size());
                    continue;
                }
                auto value = scan_font_value();
                if (!value) return err(value.error());
                pending.push_back(*value);
            }
        }
    }

private:
    // White space, line feeds (counted), comments, and in a list commas.
    void skip_space(bool commas) {
        while (pos_ < in_.size()) {
            const uint8_t c = in_[pos_];
            if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || (commas && c == ',')) {
                ++pos_;
            } else if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == '/' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '/') {
                while (pos_ < in_.size() && in_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    ValueId add_value(FontValue v) {
        p_.values.push_back(v);
        return p_.values.size() - 1;
    }

    // A string, an integer or an identifier at the position; lists are
    // handled by the statement loop.
    Result<ValueId, FontError> scan_font_value() {
        const uint8_t c = in_[pos_];
        if (c == '"' || c == '\'') {
            ++pos_;
            const size_t begin = p_.bytes.size();
            while (true) {
                if (pos_ == in_.size()) return err(parse_error(line_, "unterminated string"));
                uint8_t b = in_[pos_++];
                if (b == c) break;
                if (b == '\\') {
                    if (pos_ == in_.size()) return err(parse_error(line_, "unterminated string"));
                    b = in_[pos_++];
                }
                p_.bytes += static_cast<char>(b);
            }
            return add_value(FontValue{ValueKind::Str, 0, begin, p_.bytes.size()});
        }
        if (c == '-' || is_digit(c)) {
            const size_t start = pos_++;
            while (pos_ < in_.size() && is_digit(in_[pos_])) ++pos_;
            const std::string_view text(reinterpret_cast<const char*>(in_.data()) + start,
                                        pos_ - start);
            const bool negative = text.front() == '-';
            const std::string_view digits = text.substr(negative ? 1 : 0);
            int64_t magnitude = 0;
            bool fits = !digits.empty();
            for (char d : digits) {
                magnitude = magnitude * 10 + (d - '0');
                if (magnitude > (int64_t{1} << 31)) {
                    fits = false;
                    break;
                }
            }
            const int64_t v = negative ? -magnitude : magnitude;
            if (!fits || v > INT32_MAX) {
                return err(parse_error(line_, "bad integer `" + std::string(text) + "`"));
            }
            return add_value(FontValue{ValueKind::Int, static_cast<int32_t>(v), 0, 0});
        }
        if (is_ident_start(c)) {
            const size_t start = pos_++;
            while (pos_ < in_.size() && is_ident_byte(in_[pos_])) ++pos_;
            const size_t begin = p_.bytes.size();
            p_.bytes.append(reinterpret_cast<const char*>(in_.data()) + start, pos_ - start);
            return add_value(FontValue{ValueKind::Ident, 0, begin, p_.bytes.size()});
        }
        const char ch = static_cast<char>(c);
        return err(parse_error(line_, "unexpected character `" + latin1_text({&ch, 1}) + "`"));
    }

    std::span<const uint8_t> in_;
    Program& p_;
    size_t pos_ = 0;
    uint64_t line_ = 1;
};

// ---- Second pass: the statements carried out ----

// What a value list must hold: integers, or lists of two or four integers.
enum class Shape : uint8_t { Int = 0, Pair = 2, Rect = 4 };

// The first item of a list that fails its test.
struct Failure {
    size_t index;
    std::string msg;
};

class Interpreter {
public:
    explicit Interpreter(const Program& program) : p_(program) {}

    Result<FontDescriptor, FontError> run() {
        for (const Statement& s : p_.statements) {
            auto done = execute(s);
            if (!done.ok()) return err(done.error());
        }
        apply_kerning();
        return std::move(out_);
    }

private:
    using Status = Result<void, FontError>;

    // A kerning command that passed its checks: applied when the read ends.
    struct KerningUse {
        ValueId pairs;
        ValueId values;
    };
    // What a character or pair list holds: its first faulty item, and
    // otherwise each distinct key with the last place where it stands (a key
    // that stands twice takes the later value).
    struct KeySummary {
        std::optional<size_t> failure;
        std::vector<std::pair<uint16_t, size_t>> last;
    };

    static FontError missing_argument_error(uint64_t line, std::string_view command, size_t n) {
        return FontError{FontError::Command{line, std::string(command),
                                            "missing argument " + std::to_string(n)}};
    }
    static FontError command_error(uint64_t line, std::string_view command, std::string msg) {
        return FontError{FontError::Command{line, std::string(command), std::move(msg)}};
    }

    // An identifier replaced by the value defined for it; other values as
    // they are.
    Result<ValueId, FontError> resolve_font_value(ValueId id, uint64_t line) const {
        if (p_.kind(id) != ValueKind::Ident) return id;
        const auto it = defs_.find(p_.text(id));
        if (it == defs_.end()) {
            return err(FontError{FontError::UndefinedName{line, std::string(p_.text(id))}});
        }
        return it->second;
    }

    // Argument n of the statement, resolved.
    Result<ValueId, FontError> argument(const Statement& s, size_t n,
                                        std::string_view command) const {
        if (s.begin + n >= s.end) return err(missing_argument_error(s.line, command, n));
        return resolve_font_value(p_.items[s.begin + n], s.line);
    }

    // Argument n resolved, required to be an integer.
    Result<ValueId, FontError> int_argument(const Statement& s, size_t n,
                                            std::string_view command) const {
        auto v = argument(s, n, command);
        if (!v) return v;
        if (p_.kind(*v) != ValueKind::Int)
            return err(command_error(s.line, command, "expected integer"));
        return v;
    }

    Status execute(const Statement& s) {
        const size_t count = s.end - s.begin;
        if (count == 0 || p_.kind(p_.items[s.begin]) != ValueKind::Ident) {
            return err(parse_error(s.line, "statement must start with a command"));
        }
        const std::string_view word = p_.text(p_.items[s.begin]);
        const auto arg = [&](size_t n) { return p_.items[s.begin + n]; };

        if (word == "Define") {
            if (count != 3 || p_.kind(arg(1)) != ValueKind::Ident) {
                return err(command_error(s.line, word, "expected `Define <name> <value>`"));
            }
            auto value = resolve_font_value(arg(2), s.line);
            if (!value) return err(value.error());
            defs_.insert_or_assign(p_.text(arg(1)), *value);
            return {};
        }
        if (count < 2) return err(missing_argument_error(s.line, word, 1));
        if (word == "CreateLayer") {
            if (p_.kind(arg(1)) != ValueKind::Ident) {
                return err(command_error(s.line, word, "layer name must be an identifier"));
            }
            FontLayer layer;
            layer.name = std::string(p_.text(arg(1)));
            out_.layers.push_back(std::move(layer));
            kerning_uses_.emplace_back();
            layer_index_.try_emplace(p_.text(arg(1)), out_.layers.size() - 1);
            return {};
        }
        if (word == "SetDefaultPointSize") {
            auto v = int_argument(s, 1, word);
            if (!v) return err(v.error());
            out_.default_point_size = p_.number(*v);
            return {};
        }

        if (p_.kind(arg(1)) != ValueKind::Ident)
            return err(command_error(s.line, word, "expected layer name"));
        const auto found = layer_index_.find(p_.text(arg(1)));
        if (found == layer_index_.end()) {
            return err(FontError{FontError::UnknownLayer{s.line, std::string(p_.text(arg(1)))}});
        }
        const size_t index = found->second;
        FontLayer& layer = out_.layers[index];

        if (word == "LayerSetImage") {
            auto v = argument(s, 2, word);
            if (!v) return err(v.error());
            if (p_.kind(*v) != ValueKind::Str) {
                return err(command_error(s.line, word, "expected image name string"));
            }
            std::string name = latin1_text(p_.text(*v));
            const size_t kept = image_name_bytes_ - (layer.image_name ? layer.image_name->size() : 0);
            // Over the limit the statement is a command that cannot be carried out.
            if (name.size() > kFontImageNameLimit - kept) {
                return err(command_error(s.line, word, "image names too long"));
            }
            image_name_bytes_ = kept + name.size();
            layer.image_name = std::move(name);
            return {};
        }
        int32_t* field = word == "LayerSetAscent"              ? &layer.ascent
                         : word == "LayerSetAscentPadding"     ? &layer.ascent_padding
                         : word == "LayerSetPointSize"         ? &layer.point_size
                         : word == "LayerSetLineSpacingOffset" ? &layer.line_spacing_offset
                                                               : nullptr;
        if (field != nullptr) {
            auto v = int_argument(s, 2, word);
            if (!v) return err(v.error());
            *field = p_.number(*v);
            return {};
        }
        if (word == "LayerSetImageMap") return set_glyphs(s, word, layer, Shape::Rect);
        if (word == "LayerSetCharWidths") return set_glyphs(s, word, layer, Shape::Int);
        if (word == "LayerSetCharOffsets") return set_glyphs(s, word, layer, Shape::Pair);
        if (word == "LayerSetKerningPairs") return set_kerning(s, word, index);
        return err(parse_error(s.line, "unknown command `" + std::string(word) + "`"));
    }

    // Argument n resolved, required to be a list.
    Result<ValueId, FontError> list_argument(const Statement& s, size_t n,
                                             std::string_view word) const {
        auto v = argument(s, n, word);
        if (!v) return v;
        if (p_.kind(*v) != ValueKind::List)
            return err(command_error(s.line, word, "expected list"));
        return v;
    }

    // The items of the list, each a string of `width` bytes, as keys: a byte,
    // or for two bytes the first times 256 plus the second. Worked out once
    // per list, however often a definition brings it back.
    const KeySummary& key_summary(ValueId list, size_t width) {
        auto& cache = width == 1 ? char_lists_ : pair_lists_;
        const auto cached = cache.find(list);
        if (cached != cache.end()) return cached->second;
        // The last place of each key; only the keys met are reset afterwards.
        if (last_place_.empty()) last_place_.assign(65536, SIZE_MAX);
        KeySummary summary;
        const size_t n = p_.size(list);
        for (size_t i = 0; i < n; ++i) {
            const ValueId item = p_.item(list, i);
            if (p_.kind(item) != ValueKind::Str || p_.size(item) != width) {
                summary.failure = i;
                break;
            }
            const std::string_view t = p_.text(item);
            const auto first = static_cast<uint8_t>(t[0]);
            const uint16_t key =
                width == 1 ? first : static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(t[1]));
            if (last_place_[key] == SIZE_MAX) summary.last.emplace_back(key, i);
            last_place_[key] = i;
        }
        for (auto& [key, place] : summary.last) {
            place = last_place_[key];
            last_place_[key] = SIZE_MAX;
        }
        if (summary.failure) summary.last.clear();
        return cache.emplace(list, std::move(summary)).first->second;
    }

    // The first item of the list that does not have the shape; worked out
    // once per list and shape.
    const std::optional<Failure>& shape_failure(ValueId list, Shape shape) {
        const uint64_t key = static_cast<uint64_t>(list) * 8 + static_cast<uint64_t>(shape);
        const auto cached = shapes_.find(key);
        if (cached != shapes_.end()) return cached->second;
        std::optional<Failure> failure;
        const size_t n = p_.size(list);
        for (size_t i = 0; i < n && !failure; ++i) {
            const ValueId item = p_.item(list, i);
            if (shape == Shape::Int) {
                if (p_.kind(item) != ValueKind::Int) failure = Failure{i, "expected integer"};
                continue;
            }
            const size_t width = static_cast<size_t>(shape);
            if (p_.kind(item) != ValueKind::List) {
                failure = Failure{i, "expected list"};
            } else if (p_.size(item) != width) {
                failure = Failure{i, "expected " + std::to_string(width) + "-tuple"};
            } else {
                for (size_t k = 0; k < width; ++k) {
                    if (p_.kind(p_.item(item, k)) != ValueKind::Int) {
                        failure = Failure{i, "expected integer"};
                        break;
                    }
                }
            }
        }
        return shapes_.emplace(key, std::move(failure)).first->second;
    }

    Status set_glyphs(const Statement& s, std::string_view word, FontLayer& layer, Shape shape) {
        auto chars = list_argument(s, 2, word);
        if (!chars) return err(chars.error());
        const KeySummary& keys = key_summary(*chars, 1);
        if (keys.failure) return err(command_error(s.line, word, "expected single-character list"));
        auto values = list_argument(s, 3, word);
        if (!values) return err(values.error());
        const size_t nchars = p_.size(*chars);
        const size_t nvalues = p_.size(*values);
        if (nchars != nvalues) {
            return err(command_error(
                s.line, word,
                std::to_string(nchars) + " chars but " + std::to_string(nvalues) + " values"));
        }
        // The first faulty value ends the read, so checking the values
        // before storing any of them reports the same fault.
        if (const auto& failure = shape_failure(*values, shape)) {
            return err(command_error(s.line, word, failure->msg));
        }
        size_t fresh = 0;
        for (const auto& entry : keys.last) {
            if (!layer.glyphs.contains(static_cast<uint8_t>(entry.first))) ++fresh;
        }
        if (auto over = take_entries(s, word, fresh); !over.ok()) return over;
        for (const auto& [key, place] : keys.last) {
            Glyph& g = layer.glyphs[static_cast<uint8_t>(key)];
            const ValueId v = p_.item(*values, place);
            switch (shape) {
                case Shape::Int: g.advance = p_.number(v); break;
                case Shape::Pair:
                    g.offset_x = p_.number(p_.item(v, 0));
                    g.offset_y = p_.number(p_.item(v, 1));
                    break;
                case Shape::Rect:
                    g.rect_x = p_.number(p_.item(v, 0));
                    g.rect_y = p_.number(p_.item(v, 1));
                    g.rect_width = p_.number(p_.item(v, 2));
                    g.rect_height = p_.number(p_.item(v, 3));
                    break;
            }
        }
        return {};
    }

    Status set_kerning(const Statement& s, std::string_view word, size_t layer) {
        auto pairs = list_argument(s, 2, word);
        if (!pairs) return err(pairs.error());
        auto values = list_argument(s, 3, word);
        if (!values) return err(values.error());
        if (p_.size(*pairs) != p_.size(*values)) {
            return err(command_error(s.line, word, "pair/value count mismatch"));
        }
        // Item by item the pair is tested before its value.
        const KeySummary& keys = key_summary(*pairs, 2);
        const auto& failure = shape_failure(*values, Shape::Int);
        if (keys.failure && (!failure || *keys.failure <= failure->index)) {
            return err(command_error(s.line, word, "kerning pair must be a 2-char string"));
        }
        if (failure) return err(command_error(s.line, word, failure->msg));
        // A list given to a layer again adds no pair it has not counted.
        if (kerning_counted_.emplace(layer, *pairs).second) {
            if (auto over = take_entries(s, word, keys.last.size()); !over.ok()) return over;
        }
        kerning_uses_[layer].push_back(KerningUse{*pairs, *values});
        return {};
    }

    // Counts n more glyphs or kerning pairs against the descriptor's limit.
    Status take_entries(const Statement& s, std::string_view word, size_t n) {
        // Over the limit the statement is a command that cannot be carried out.
        if (n > kFontEntryLimit - entries_) {
            return err(command_error(s.line, word, "too many glyphs and kerning pairs"));
        }
        entries_ += n;
        return {};
    }

    // Fills each layer's kerning from its kerning commands. Walking them from
    // the last, a key takes the first value found; a pair list met again
    // adds nothing, since its later use already set every one of its keys.
    // So repeated commands cost nothing more however long their lists.
    void apply_kerning() {
        std::unordered_map<ValueId, size_t> seen;  // pair list -> layer + 1 that used it last
        for (size_t layer = 0; layer < out_.layers.size(); ++layer) {
            auto& kerning = out_.layers[layer].kerning;
            const auto& uses = kerning_uses_[layer];
            for (auto use = uses.rbegin(); use != uses.rend(); ++use) {
                size_t& mark = seen[use->pairs];
                if (mark == layer + 1) continue;
                mark = layer + 1;
                for (const auto& [key, place] : pair_lists_.at(use->pairs).last) {
                    const std::pair<uint8_t, uint8_t> pair{static_cast<uint8_t>(key >> 8),
                                                           static_cast<uint8_t>(key & 0xFF)};
                    kerning.try_emplace(pair, p_.number(p_.item(use->values, place)));
                }
            }
        }
    }

    const Program& p_;
    FontDescriptor out_;
    std::unordered_map<std::string_view, ValueId> defs_;
    // The first layer of each name.
    std::unordered_map<std::string_view, size_t> layer_index_;
    // Per layer, its kerning commands in order.
    std::vector<std::vector<KerningUse>> kerning_uses_;
    std::unordered_map<ValueId, KeySummary> char_lists_;
    std::unordered_map<ValueId, KeySummary> pair_lists_;
    std::unordered_map<uint64_t, std::optional<Failure>> shapes_;
    std::vector<size_t> last_place_;
    // What counts against the limits: glyphs and kerning pairs, the
    // (layer, pair list) uses already counted, and image-name bytes.
    size_t entries_ = 0;
    std::set<std::pair<size_t, ValueId>> kerning_counted_;
    size_t image_name_bytes_ = 0;
};

}  // namespace

uint64_t FontError::line() const {
    return std::visit([](const auto& e) { return e.line; }, value);
}

Result<FontDescriptor, FontError> parse_font_descriptor(std::span<const uint8_t> bytes) {
    Program program;
    Scanner scanner(bytes, program);
    auto scanned = scanner.scan_statements();
    if (!scanned.ok()) return err(scanned.error());
    return Interpreter(program).run();
}

std::string font_error_text(const FontError& error) {
    const std::string head = "line " + std::to_string(error.line()) + ": ";
    if (const auto* e = std::get_if<FontError::Parse>(&error.value)) return head + e->msg;
    if (const auto* e = std::get_if<FontError::UndefinedName>(&error.value)) {
        return head + "undefined name `" + e->name + "`";
    }
    if (const auto* e = std::get_if<FontError::UnknownLayer>(&error.value)) {
        return head + "unknown layer `" + e->name + "`";
    }
    const auto& e = std::get<FontError::Command>(error.value);
    return head + e.command + ": " + e.msg;
}

}  // namespace vexo
