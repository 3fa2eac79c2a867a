// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the caret-line fold on a 1 MB line. The converter's
// throughput is in bench_files, beside iconv on the same file.

#include "line_transfer/fold_caret_line.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qsizetype kLineBytes = 1 << 20;  // UTF-16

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

}  // namespace

BENCHMARK_MAIN();
