/*
 * Turns the cells of a terminal session into SVG text, row by row, over one black rectangle that
 * covers the picture. Each row is cut into runs of equal foreground and background; a run adds a
 * rectangle unless its background is black, then one text element unless it is blank. Rows and
 * columns count from 1 in the session and from 0 in the picture, hence the subtractions.
 */
#include "e2e/tools/svg_screen.h"

#include <array>
#include <sstream>

namespace bbstime::e2e {
namespace {

// An 80 x 25 screen becomes 800 x 500 units.
constexpr int cellWidth = 10;
constexpr int cellHeight = 20;
constexpr int baseline = 15;

// Colours of the PC text screen, by ANSI index (the order the terminal is sent).
constexpr std::array<const char*, 16> palette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

// An index outside 0 to 15 takes `fallback`, which must itself be in that range, or `at` throws.
const char* colour(int index, int fallback) {
  return palette.at(index >= 0 && index < 16 ? index : fallback);
}

/// UTF-8 `text` made safe inside an XML element; multi-byte characters pass unchanged.
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Quotes are left alone because the result is placed between tags, not inside an attribute.
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

bool blank(char32_t cp) {
  return cp == 0 || cp == ' ';
}

}  // namespace

std::string svgScreen(const PtySession& session, const std::string& title) {
  const int width = session.columns() * cellWidth;
  const int height = session.rows() * cellHeight;
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" font-size=\"16\">\n"
      << "<title>" << title << "</title>\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#000000\"/>\n";
  for (int row = 1; row <= session.rows(); ++row) {
    const int top = (row - 1) * cellHeight;
    // Runs of cells that share both colours; blanks at either end of a run draw no text.
    for (int first = 1; first <= session.columns();) {
      const int fg = session.foreground(row, first);
      const int bg = session.background(row, first);
      int last = first;
      while (last < session.columns() && session.foreground(row, last + 1) == fg &&
             session.background(row, last + 1) == bg) {
        ++last;
      }
      const char* fill = colour(bg, 0);
      // Compared as strings, since comparing the pointers would compare addresses. Black needs no
      // rectangle because the backdrop is black.
      if (std::string(fill) != palette[0]) {
        svg << "<rect x=\"" << (first - 1) * cellWidth << "\" y=\"" << top << "\" width=\""
            << (last - first + 1) * cellWidth << "\" height=\"" << cellHeight << "\" fill=\""
            << fill << "\"/>\n";
      }
      // In a run of blanks `textFirst` passes `last`, the second loop does not start, and no text
      // is written.
      int textFirst = first, textLast = last;
      while (textFirst <= last && blank(session.codePoint(row, textFirst))) ++textFirst;
      while (textLast >= textFirst && blank(session.codePoint(row, textLast))) --textLast;
      if (textFirst <= textLast) {
        // Columns 30 to 50 of row 18 give x 290, y 355 and a length of 210. The fixed length keeps
        // glyphs on the grid whatever font is used.
        svg << "<text x=\"" << (textFirst - 1) * cellWidth << "\" y=\"" << top + baseline
            << "\" fill=\"" << colour(fg, 7) << "\" textLength=\""
            << (textLast - textFirst + 1) * cellWidth
            << "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">"
            << xmlEscaped(session.text(row, textFirst, textLast)) << "</text>\n";
      }
      first = last + 1;
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace bbstime::e2e
