#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarnel {

// One argument of WideString::Format: a text for "%s" or a signed 32-bit number for "%d".
// Only these types convert to it, so a call with any other argument type does not compile.
class FormatArgument {
  public:
    FormatArgument(const std::u16string& text) : text_(text), isNumber_(false) {}
    FormatArgument(const char16_t* text) : text_(text == nullptr ? u"" : text), isNumber_(false) {}
    FormatArgument(int32_t number) : number_(number), isNumber_(true) {}
    template <typename T,
              typename = std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, int32_t>>>
    FormatArgument(T) = delete;

    bool IsNumber() const { return isNumber_; }
    // The text up to its first zero code unit, as "%s" prints it.
    std::u16string_view Text() const;
    int32_t Number() const { return number_; }

  private:
    std::u16string_view text_;
    int32_t number_ = 0;
    bool isNumber_;
};

// The program's text type: a standard string of UTF-16 code units, with the few operations the
// rest of the program builds URLs, queries, XML, paths and command-line values with.
//
// Every operation works on code units, never on code points, and none depends on the locale:
// case folding covers the ASCII letters only. A WideString may hold zero code units; the
// operations that stop at the first one say so. Operations that split a text write their parts
// into `before` and `after`; these may be the object itself.
//
// Values are not shared: different WideStrings may be used on different threads.
class WideString : public std::u16string {
  public:
    using std::u16string::u16string;
    WideString() = default;
    WideString(const std::u16string& text) : std::u16string(text) {}
    WideString(std::u16string&& text) : std::u16string(std::move(text)) {}

    // The content becomes `other` up to its first zero code unit.
    void Assign(const WideString& other);
    // A null pointer makes the content empty; otherwise the content becomes `text`.
    void Assign(const char16_t* text);
    // Appends the whole of `other`, zero code units included.
    void Append(const WideString& other);
    // A null pointer changes nothing; otherwise `text` is appended.
    void Append(const char16_t* text);
    // The content becomes the decimal text of `number` ("%d").
    void AssignNumber(int32_t number);

    // The content becomes `format` with each "%s" replaced by the next text argument, each "%d"
    // by the next number in decimal, and "%%" by "%". A null format, any other conversion, or
    // arguments that do not match the conversions in number and kind leave the content empty.
    template <typename... Arguments>
    void Format(const char16_t* format, const Arguments&... arguments) {
        FormatV(format, {FormatArgument(arguments)...});
    }
    // Format with the arguments already collected.
    void FormatV(const char16_t* format, const std::vector<FormatArgument>& arguments);

    void Clear() { clear(); }
    bool IsEmpty() const { return empty(); }
    // True when the text is not empty and its last code unit is `unit`.
    bool EndsWith(char16_t unit) const;
    // Compares with `text` up to both first zero code units. A null pointer equals an empty
    // text only. Without case sensitivity the ASCII letters of either case are equal.
    bool Equals(const char16_t* text, bool caseSensitive) const;
    // True when the text begins with `prefix`; an empty or null prefix always matches.
    bool StartsWith(const char16_t* prefix) const;

    // Splits around the first occurrence of the whole `separator`. Without one, returns false and
    // leaves `before` and `after` unchanged. An empty separator is found at position 0.
    bool SplitAtFirst(const WideString& separator, WideString& before, WideString& after) const;
    // Splits around the code unit at `position`, which belongs to neither part. A position
    // outside the text gives the whole text in `before`, an empty `after` and false.
    bool SplitAt(size_t position, WideString& before, WideString& after) const;
    // SplitAt the first / last code unit that is in `set`; an empty set finds nothing.
    bool SplitAtFirstOf(const WideString& set, WideString& before, WideString& after) const;
    bool SplitAtLastOf(const WideString& set, WideString& before, WideString& after) const;
    // The part after the last slash or backslash; empty when the text holds neither.
    WideString FileNameOf() const;

    // The parts between code units of `delimiters`, in order. A delimiter at the very end makes
    // no empty last part; with `skipEmpty`, no part is empty. An empty text gives no parts.
    std::vector<WideString> Split(const WideString& delimiters, bool skipEmpty) const;

    // Folds "A" to "Z" to "a" to "z" in place.
    void ToLower();
    // Removes the leading and trailing runs of `unit`; a text made only of `unit` stays as is.
    void Trim(char16_t unit);
};

}  // namespace quarnel
