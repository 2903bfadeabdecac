#pragma once
// The tool commands of velmora-cli: the result wording and the base conversion on text given
// on the command line. Arguments and output are UTF-8; the routines work in UTF-16.

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// `velmora-cli words TEXT...`: for each display number text its Chinese numerals, its
// financial capitals and its grouped digits, one line each; with json one object a line
// ("text", "chinese", "financial", "grouped"). A text out of range gets the window's
// "<数据超出范围>" texts and a message on err. 0, or 1 when a text was empty or out of range.
int RunWordsCommand(const std::vector<std::string>& texts, bool json, std::ostream& out, std::ostream& err);

// `velmora-cli base B TEXT...`: for each text in base B five lines "base<TAB>text", bases in
// ascending order, the source base's line holding the normalised source text. 2 when B is not
// 2, 8, 10, 16 or 32; 1 when a text was refused (its message goes to err, the others go on).
int RunBaseCommand(const std::string& base, const std::vector<std::string>& texts, std::ostream& out,
                   std::ostream& err);

} // namespace cli
