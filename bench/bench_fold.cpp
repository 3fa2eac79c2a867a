// Throughput of the caret-line fold and of the code page 932 converter,
// the latter beside a bare iconv() call on the same 50 MB buffer, with the
// ratio printed at the end.

#include "common/cp932.h"
#include "line_transfer/fold_caret_line.h"

#include <QSysInfo>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kLineBytes = 1 << 20;        // UTF-16
constexpr qsizetype kBufferBytes = 50 << 20;     // code page 932
const char* const kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// A long line of Japanese-looking text: kana, kanji, ASCII, half-width kana.
const QString& Line() {
  static const QString line = [] {
    std::mt19937 rng(7);
    QString s;
    s.reserve(kLineBytes / 2);
    while (s.size() < kLineBytes / 2) {
      const auto r = rng() % 10;
      if (r < 3) s += QChar(static_cast<char16_t>(0x20 + rng() % 95));
      else if (r < 6) s += QChar(static_cast<char16_t>(0x3041 + rng() % 83));
      else if (r < 9) s += QChar(static_cast<char16_t>(0x4E00 + rng() % 0x5000));
      else s += QChar(static_cast<char16_t>(0xFF61 + rng() % 63));
    }
    return s;
  }();
  return line;
}

// 50 MB of valid code page 932: two-byte codes, ASCII and CR LF.
const QByteArray& Buffer() {
  static const QByteArray buffer = [] {
    std::vector<std::pair<char, char>> pairs;
    iconv_t cd = iconv_open(kUtf16, "CP932");
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 2, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
          pairs.emplace_back(in[0], in[1]);
      }
    }
    iconv_close(cd);
    std::mt19937 rng(11);
    QByteArray b;
    b.reserve(kBufferBytes);
    while (b.size() < kBufferBytes - 2) {
      const auto r = rng() % 100;
      if (r < 2) {
        b += "\r\n";
      } else if (r < 30) {
        b += static_cast<char>(0x20 + rng() % 95);
      } else {
        const auto& p = pairs[rng() % pairs.size()];
        b += p.first;
        b += p.second;
      }
    }
    while (b.size() < kBufferBytes) b += 'x';
    return b;
  }();
  return buffer;
}

const QString& BufferText() {
  static const QString text = cp932::Decode(Buffer()).text;
  return text;
}

void BM_FoldCaretLine(benchmark::State& state) {
  const QString& line = Line();
  const bool fold = state.range(0) != 0;
  for (auto _ : state) {
    QString out = line_transfer::FoldCaretLine(line, line.size() / 2, 80, fold, true);
    benchmark::DoNotOptimize(out.constData());
  }
  state.SetBytesProcessed(state.iterations() * line.size() * 2);
  state.SetLabel(fold ? "fold, 80 columns" : "no fold");
}
BENCHMARK(BM_FoldCaretLine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state) {
  const QByteArray& in = Buffer();
  for (auto _ : state) {
    cp932::Decoded d = cp932::Decode(in);
    benchmark::DoNotOptimize(d.text.constData());
    if (d.invalidBytes != 0) state.SkipWithError("buffer is not valid code page 932");
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_IconvDecode(benchmark::State& state) {
  const QByteArray& in = Buffer();
  std::vector<char> out(static_cast<size_t>(in.size()) * 2);
  iconv_t cd = iconv_open(kUtf16, "CP932");
  for (auto _ : state) {
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
      state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Encode(benchmark::State& state) {
  const QString& text = BufferText();
  for (auto _ : state) {
    cp932::Encoded e = cp932::Encode(text);
    benchmark::DoNotOptimize(e.bytes.constData());
    if (!e.unencodable.empty()) state.SkipWithError("text is not all code page 932");
  }
  state.SetBytesProcessed(state.iterations() * Buffer().size());
}

void BM_IconvEncode(benchmark::State& state) {
  const QString& text = BufferText();
  std::vector<char> out(static_cast<size_t>(text.size()) * 2);
  iconv_t cd = iconv_open("CP932", kUtf16);
  for (auto _ : state) {
    char* inPtr = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
      state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * Buffer().size());
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_Decode", "BM_IconvDecode");
  reporter.PrintRatio("BM_Encode", "BM_IconvEncode");
  benchmark::Shutdown();
  return 0;
}
