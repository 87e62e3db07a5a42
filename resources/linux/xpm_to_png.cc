// Build tool: draws an XPM image (the program icon of resources/) as a PNG
// of a given size, for the icon theme of the Linux desktop.
//
//   mp3tidy_xpm_to_png INPUT.xpm SIZE OUTPUT.png
//
// Each output pixel is the area-weighted mean of the image pixels it covers
// (colours weighted by their opacity): at whole multiples of the image size
// every pixel becomes a sharp block, at other sizes edges are shared.
// Colours: "#RGB", "#RRGGBB", "#RRRRGGGGBBBB", "None" and a few names. The
// PNG's image data is compressed with zlib.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// Channels are doubles so that averaging in Resized keeps fractions until Png rounds them; a
// default Rgba is fully transparent black, which is both what "None" parses to and what an output
// pixel with no opacity becomes.
struct Rgba {
  double R = 0, g = 0, b = 0, a = 0;  // 0..255, not premultiplied
};

// Once ReadXpm has filled it, Pixels holds Width times height entries, and the pixel at (x, y) is
// Pixels[y * Width + x].
struct Image {
  int Width = 0, height = 0;
  std::vector<Rgba> Pixels;  // rows top down
};

// Ends the process with status 1, so every caller may treat a return past its check as success and
// needs no error path of its own.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "xpm_to_png: " << message << "\n";
  std::exit(1);
}

// The quoted strings of the XPM source, comments left out.
std::vector<std::string> QuotedStrings(const std::string& source) {
  std::vector<std::string> strings;
  std::size_t i = 0;
  while (i < source.size()) {
    // Comments are skipped before quotes are looked at, so a quoted string inside a comment is not
    // taken; an unclosed comment ends the scan with the strings found so far.
    if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 2;
    } else if (source[i] == '"') {
      // The string ends at the next quote, with no escapes recognised, and the quotes themselves
      // are left out.
      const std::size_t end = source.find('"', i + 1);
      if (end == std::string::npos) Fail("unterminated string");
      strings.push_back(source.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      ++i;
    }
  }
  return strings;
}

// strtol in base 16 reads the leading hex digits, so "80" gives 128.
int HexValue(const std::string& hex) { return static_cast<int>(std::strtol(hex.c_str(), nullptr, 16)); }

Rgba ParseColour(std::string text) {
  // Lower-casing makes names and hex digits case-insensitive: "None", "NONE" and "none" all give
  // transparency.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "none" || text == "transparent") return Rgba{};
  if (!text.empty() && text[0] == '#') {
    const std::string hex = text.substr(1);
    // Each channel gets a third of the digits, so "#F80" has one digit per channel and "#FF8000"
    // has two; a length not divisible by three, or more than twelve digits, fails.
    const std::size_t digits = hex.size() / 3;
    if (digits == 0 || hex.size() % 3 != 0 || digits > 4) Fail("colour " + text);
    const auto channel = [&](int k) {
      const int value = HexValue(hex.substr(static_cast<std::size_t>(k) * digits, digits));
      // Scales from the channel's own range to 0..255: the one digit "8" gives 255 * 8 / 15 = 136,
      // and the two digits "80" give 255 * 128 / 255 = 128.
      const int max = (1 << (4 * static_cast<int>(digits))) - 1;
      return 255.0 * value / max;
    };
    return Rgba{channel(0), channel(1), channel(2), 255};
  }
  static const std::map<std::string, std::array<int, 3>> names = {{"black", {0, 0, 0}},
                                                                  {"white", {255, 255, 255}},
                                                                  {"red", {255, 0, 0}},
                                                                  {"green", {0, 255, 0}},
                                                                  {"blue", {0, 0, 255}},
                                                                  {"yellow", {255, 255, 0}},
                                                                  {"gray", {190, 190, 190}},
                                                                  {"grey", {190, 190, 190}},
                                                                  {"darkgray", {169, 169, 169}},
                                                                  {"orange", {255, 165, 0}},
                                                                  {"navy", {0, 0, 128}},
                                                                  {"silver", {192, 192, 192}}};
  const auto found = names.find(text);
  if (found == names.end()) Fail("unknown colour " + text);
  return Rgba{double(found->second[0]), double(found->second[1]), double(found->second[2]), 255};
}

Image ReadXpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::vector<std::string> rows = QuotedStrings(buffer.str());
  if (rows.empty()) Fail(path + ": no XPM data");
  // The first string holds width, height, number of colours and characters per pixel; any further
  // values in it are not read.
  std::istringstream header(rows[0]);
  int colours = 0, chars = 0;
  Image image;
  header >> image.Width >> image.height >> colours >> chars;
  if (!header || image.Width <= 0 || image.height <= 0 || chars <= 0) Fail(path + ": bad header");
  // Strings are used in order: the header, then one per colour, then one per pixel row; strings
  // after those are ignored.
  if (rows.size() < static_cast<std::size_t>(1 + colours + image.height)) Fail(path + ": too few rows");
  std::map<std::string, Rgba> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string& line = rows[static_cast<std::size_t>(i)];
    // The key is the line's first chars characters; a later colour line with the same key replaces
    // the earlier one.
    const std::string key = line.substr(0, static_cast<std::size_t>(chars));
    std::istringstream words(line.substr(static_cast<std::size_t>(chars)));
    std::string word, visual, colour;
    // "c" (colour) is taken; "m", "g4", "g" only when there is no "c".
    while (words >> word) {
      // Each keyword clears what was collected, and words after a key other than "c" are joined
      // with spaces until the next keyword. So "m white c red" and "c red m white" both give red,
      // while without "c" the words of the last key win.
      if (word == "c" || word == "m" || word == "g4" || word == "g" || word == "s") {
        visual = word;
        colour.clear();
      } else if (!visual.empty()) {
        colour += colour.empty() ? word : " " + word;
        if (visual == "c") break;
      }
    }
    if (colour.empty()) Fail(path + ": colour line \"" + line + "\"");
    palette[key] = ParseColour(colour);
  }
  for (int y = 0; y < image.height; ++y) {
    const std::string& row = rows[static_cast<std::size_t>(1 + colours + y)];
    for (int x = 0; x < image.Width; ++x) {
      // Each pixel reads chars characters at offset x * chars of its row; with two characters per
      // pixel, x = 3 reads characters 6 and 7.
      const auto found = palette.find(row.substr(static_cast<std::size_t>(x * chars), static_cast<std::size_t>(chars)));
      if (found == palette.end()) Fail(path + ": pixel without colour");
      image.Pixels.push_back(found->second);
    }
  }
  return image;
}

// Maps the whole image onto a size-by-size square, stretching an image that is not square, and
// gives each output pixel the area-weighted mean over the source rectangle it covers.
Image Resized(const Image& image, int size) {
  Image out;
  out.Width = out.height = size;
  // sx and sy are source pixels per output pixel. A 32-pixel image at size 48 gives 0.667, so
  // output column 1 covers source x from 0.667 to 1.333: a third of column 0 and a third of column
  // 1.
  const double sx = static_cast<double>(image.Width) / size;
  const double sy = static_cast<double>(image.height) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double r = 0, g = 0, b = 0, a = 0, area = 0;
      const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
      // The loops start at the source pixel holding the near edge and stop before a pixel that
      // starts at or past the far edge. At size 64 from 32, output column 1 covers x 0.5 to 1.0
      // and reads only source column 0, which gives sharp blocks.
      for (int y = static_cast<int>(y0); y < image.height && y < y1; ++y) {
        const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < image.Width && x < x1; ++x) {
          const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * h;
          if (w <= 0) continue;
          const Rgba& p = image.Pixels[static_cast<std::size_t>(y * image.Width + x)];
          // Colour is weighted by opacity times overlap, so a transparent pixel adds nothing to
          // the colour; opaque red beside transparency stays pure red.
          r += p.R * p.a * w;
          g += p.g * p.a * w;
          b += p.b * p.a * w;
          a += p.a * w;
          area += w;
        }
      }
      Rgba pixel;
      // Colour is divided by the weighted opacity and opacity by the covered area. Half opaque red
      // and half "None" gives red with alpha 127.5, written as 128; with no opacity at all the
      // pixel stays transparent black.
      if (a > 0) pixel = Rgba{r / a, g / a, b / a, a / area};
      out.Pixels.push_back(pixel);
    }
  }
  return out;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  // Writes the most significant byte first, as PNG stores its integers, so 48 becomes 0, 0, 0, 48.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const std::string& type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the chunk type and data but not the length, so type and data are joined once
  // and used for both.
  const std::string typed = type + data;
  out += typed;
  PutBigEndian(out,
               static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

std::string Png(const Image& image) {
  std::string raw;  // filter byte 0, then RGBA, for every row
  for (int y = 0; y < image.height; ++y) {
    // Filter type 0 leaves each row's bytes as they are, so the data to compress is the plain RGBA
    // rows, each preceded by that byte.
    raw.push_back(0);
    for (int x = 0; x < image.Width; ++x) {
      const Rgba& p = image.Pixels[static_cast<std::size_t>(y * image.Width + x)];
      // Rounds each channel to the nearest whole value; averages never leave the 0..255 range of
      // their inputs, so every value fits a byte.
      for (double v : {p.R, p.g, p.b, p.a}) raw.push_back(static_cast<char>(static_cast<int>(v + 0.5)));
    }
  }
  // compressBound gives the largest size the compressed data can reach; compress2 replaces size
  // with the actual length, and z is then cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()),
                &size,
                reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    Fail("zlib failed");
  z.resize(size);

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.Width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  // Chunks follow the order the format requires: header, image data, then the end chunk, which
  // carries no data.
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mp3tidy_xpm_to_png INPUT.xpm SIZE OUTPUT.png\n";
    return 2;
  }
  // atoi gives 0 for text that is not a number, so such a size fails the check as well.
  const int size = std::atoi(argv[2]);
  if (size <= 0 || size > 4096) Fail("bad size");
  const std::string png = Png(Resized(ReadXpm(argv[1]), size));
  // The output is opened only after the PNG is built in memory, so a failed read or parse leaves
  // an existing file of that name unchanged.
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Checking the stream after the write catches both a file that could not be opened and a write
  // that failed.
  if (!out) Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
