// What a terminal shows once a program has drawn on it: the text each cell
// is left with. A console that redraws a line when it likes (Wine's does on
// a slow host) sends the same text twice; only the screen it leaves can be
// compared, never the stream of its drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dirgauge::testing {

class TerminalScreen {
 public:
  // Draws `drawn` (text, CR, LF, backspace, and the cursor-movement and
  // erase sequences a console uses) from where the last call left off.
  void Draw(std::string_view drawn);

  // The rows from the top, each ended by a line feed, blanks at their ends
  // cut; a cell holds one UTF-8 character.
  std::string Text() const;

 private:
  std::size_t Control(std::string_view drawn, std::size_t at);
  void Sequence(char final, const std::vector<std::size_t>& numbers);
  void Put(std::string_view character);
  std::vector<std::string>& Row();

  std::vector<std::vector<std::string>> rows_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

}  // namespace dirgauge::testing
