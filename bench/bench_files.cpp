// SPDX-License-Identifier: GPL-3.0-or-later
// Open and save of a 50 MB code page 932 file: the converter beside glibc's
// iconv (the bare call and the command-line tool) on the same file, and the
// whole open and save through the window's handlers, offscreen. Ratios are
// printed at the end.

#include "common/cp932.h"
#include "fake_platform.h"
#include "main_window/main_form.h"
#include "text_files/text_file_io.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include "ratio_reporter.h"
#include "stall_meter.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr qsizetype kFileBytes = 50 << 20;
const char* const kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

struct Files {
  QTemporaryDir dir;
  QString cp932;   // the 50 MB file
  QString utf16;   // its text, for the command-line encoder
  QString saved;   // where the save benchmark writes
  QByteArray bytes;
  QString text;
  qsizetype boxCharacters = 0;  // the document's count: one separator a line, one at the end
};

// Lines of 10 to 120 characters: two-byte codes of every kind, ASCII and
// half-width katakana, ended by CR LF, as a long Japanese document would be.
QByteArray MakeFile() {
  std::vector<std::pair<char, char>> pairs;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      // Codes that save as themselves, so the saved file can be compared whole.
      const cp932::Decoded d = cp932::Decode(QByteArrayView(code, 2));
      if (d.invalidBytes == 0 && d.text.size() == 1 && cp932::Encode(d.text).bytes == QByteArrayView(code, 2))
        pairs.emplace_back(code[0], code[1]);
    }
  }
  std::mt19937 rng(5);
  QByteArray b;
  b.reserve(kFileBytes + 256);
  while (b.size() < kFileBytes) {
    const int length = 10 + static_cast<int>(rng() % 111);
    for (int i = 0; i < length; ++i) {
      const auto r = rng() % 10;
      if (r < 3) {
        b += static_cast<char>(0x20 + rng() % 95);
      } else if (r < 4) {
        b += static_cast<char>(0xA1 + rng() % 63);
      } else {
        const auto& p = pairs[rng() % pairs.size()];
        b += p.first;
        b += p.second;
      }
    }
    b += "\r\n";
  }
  return b;
}

bool WriteFile(const QString& path, QByteArrayView bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

// Made in main, inside the application's lifetime, and shared by the benchmarks.
Files* g_files = nullptr;
struct Window {
  FakePlatform platform;
  MainForm form{platform};
};
Window* g_window = nullptr;

Files& TheFiles() { return *g_files; }
Window& TheWindow() { return *g_window; }

bool SetUpFiles(Files& f) {
  f.cp932 = f.dir.filePath(QStringLiteral("big.txt"));
  f.utf16 = f.dir.filePath(QStringLiteral("big.utf16"));
  f.saved = f.dir.filePath(QStringLiteral("saved.txt"));
  f.bytes = MakeFile();
  f.text = cp932::Decode(f.bytes).text;
  f.boxCharacters = f.text.size() - f.text.count(QStringLiteral("\r\n")) + 1;
  const QByteArrayView units(reinterpret_cast<const char*>(f.text.utf16()), f.text.size() * 2);
  return f.dir.isValid() && WriteFile(f.cp932, f.bytes) && WriteFile(f.utf16, units);
}

void ResetBox(benchmark::State& state) {
  state.PauseTiming();
  MainForm& form = TheWindow().form;
  form.Tx->clear();
  form.Tx->document()->clearUndoRedoStacks();
  state.ResumeTiming();
}

// Runs the iconv program to completion, its output thrown away.
bool RunIconv(const char* from, const char* to, const QString& input) {
  const QByteArray in = QFile::encodeName(input);
  const char* argv[] = {"iconv", "-f", from, "-t", to, "-o", "/dev/null", in.constData(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "iconv", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Decode(benchmark::State& state) {
  const QByteArray& in = TheFiles().bytes;
  for (auto _ : state) {
    const cp932::Decoded d = cp932::Decode(in);
    benchmark::DoNotOptimize(d.text.constData());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

// One bare iconv() call per iteration over `inBytes` bytes at `in`.
void IconvLoop(benchmark::State& state, const char* to, const char* from, const char* in, size_t inBytes,
               size_t outBytes, qsizetype counted) {
  std::vector<char> out(outBytes);
  iconv_t cd = iconv_open(to, from);
  for (auto _ : state) {
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inBytes;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * counted);
}

void BM_IconvCallDecode(benchmark::State& state) {
  const QByteArray& in = TheFiles().bytes;
  IconvLoop(state, kUtf16, "CP932", in.constData(), static_cast<size_t>(in.size()), static_cast<size_t>(in.size()) * 2,
            in.size());
}

void BM_IconvToolDecode(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state)
    if (!RunIconv("CP932", kUtf16, f.cp932)) state.SkipWithError("iconv program failed");
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_Encode(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    const cp932::Encoded e = cp932::Encode(f.text);
    benchmark::DoNotOptimize(e.bytes.constData());
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_IconvCallEncode(benchmark::State& state) {
  const Files& f = TheFiles();
  IconvLoop(state, "CP932", kUtf16, reinterpret_cast<const char*>(f.text.constData()),
            static_cast<size_t>(f.text.size()) * 2, static_cast<size_t>(f.text.size()) * 2, f.bytes.size());
}

void BM_IconvToolEncode(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state)
    if (!RunIconv(kUtf16, "CP932", f.utf16)) state.SkipWithError("iconv program failed");
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// Ctrl+O end to end: dialog answer, read, decode, into the box as one undo
// step. Also the longest time the window handled no event (a 5 ms timer's
// largest gap), the part of the open that the user sees as a freeze.
void BM_Open(benchmark::State& state) {
  const Files& f = TheFiles();
  Window& w = TheWindow();
  StallMeter meter;
  qint64 longest = 0;
  for (auto _ : state) {
    ResetBox(state);
    w.platform.dialog.answers = {f.cp932};
    meter.Start();
    w.form.mnFO_Click();
    longest = std::max(longest, meter.Stop());
  }
  if (w.form.Tx->document()->characterCount() != f.boxCharacters) state.SkipWithError("the box does not hold the file");
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
  state.counters["lines"] = w.form.Tx->document()->blockCount();
  state.counters["longest_stall_ms"] = static_cast<double>(longest);
}

// The same file into the box with setPlainText, which keeps no undo step.
void BM_OpenWithSetPlainText(benchmark::State& state) {
  const Files& f = TheFiles();
  Window& w = TheWindow();
  for (auto _ : state) {
    ResetBox(state);
    const text_files::ReadResult read = text_files::ReadWhole(f.cp932);
    w.form.Tx->setPlainText(read.text.value_or(QString()));
  }
  if (w.form.Tx->document()->characterCount() != f.boxCharacters) state.SkipWithError("the box does not hold the file");
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// Ctrl+S end to end over an existing file: the box's text, CR LF, encode,
// written and synced; with argument 1 the file has a second name, so it is
// rewritten in place after a copy of the old bytes rather than replaced.
// Also the longest time the window handled no event.
void BM_Save(benchmark::State& state) {
  const Files& f = TheFiles();
  Window& w = TheWindow();
  w.form.Tx->setPlainText(f.text);
  StallMeter meter;
  qint64 longest = 0;
  QFile::remove(f.saved);
  QFile::remove(f.saved + QStringLiteral(".link"));
  if (!WriteFile(f.saved, "old")) state.SkipWithError("cannot write the old file");
  if (state.range(0) == 1 &&
      ::link(QFile::encodeName(f.saved).constData(), QFile::encodeName(f.saved + QStringLiteral(".link")).constData()) != 0)
    state.SkipWithError("cannot make the second name");
  for (auto _ : state) {
    w.platform.dialog.answers = {f.saved};
    meter.Start();
    w.form.mnFS_Click();
    longest = std::max(longest, meter.Stop());
  }
  QFile saved(f.saved);
  if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != f.bytes) state.SkipWithError("the saved file differs");
  if (!w.platform.errors.isEmpty()) state.SkipWithError("the save reported an error");
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
  state.counters["longest_stall_ms"] = static_cast<double>(longest);
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvCallDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvToolDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvCallEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IconvToolEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenWithSetPlainText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files files;
  if (!SetUpFiles(files)) {
    std::fprintf(stderr, "cannot write the files to %s\n", qPrintable(files.dir.path()));
    return 1;
  }
  Window window;
  g_files = &files;
  g_window = &window;
  std::printf("file: %lld bytes of code page 932, %lld characters\n", static_cast<long long>(files.bytes.size()),
              static_cast<long long>(files.text.size()));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nthroughput ratios (goal for the converter: >= 0.80x)\n");
  reporter.PrintRatio("BM_Decode", "BM_IconvCallDecode");
  reporter.PrintRatio("BM_Decode", "BM_IconvToolDecode");
  reporter.PrintRatio("BM_Encode", "BM_IconvCallEncode");
  reporter.PrintRatio("BM_Encode", "BM_IconvToolEncode");
  reporter.PrintRatio("BM_Open", "BM_OpenWithSetPlainText");
  benchmark::Shutdown();
  return 0;
}
