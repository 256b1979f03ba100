// CoreText with the English translation installed: what a card pays to show a peer's error in English, for a
// node's English transport error (never searched), a node's own Chinese error (matches no pattern), a plain
// refusal, and a configuration error three texts deep holding two names. "Chinese" runs the deepest one with
// no translator, as the Chinese window does.
//   core_text_bench [--benchmark_filter=…]
#include <QCoreApplication>
#include <QTranslator>

#include <string>

#include <benchmark/benchmark.h>

#include "ui/helpers/core_text.h"

namespace {

void show(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(stakeboard::ui::CoreText(text));
    }
}

const std::string Transport = "Failed to connect to 127.0.0.1 port 20001 after 0 ms: Couldn't connect to serverOffline";
const std::string NodeOwn = "余额不足，无法完成转账：请先检查账户";
const std::string Refusal = "节点已存在";
const std::string Deep = "配置文件格式错误（第8行第15列）：节点“节点 17”的地址与第5行的节点“备用 3”相同";
const std::string Decode = "回复格式错误：\"CurrentBlock\" 应为0 到 18446744073709551615 之间的整数，收到文本 \"12x\"";

void transportError(benchmark::State& state) {
    show(state, Transport);
}
void nodeOwnChinese(benchmark::State& state) {
    show(state, NodeOwn);
}
void plainRefusal(benchmark::State& state) {
    show(state, Refusal);
}
void configError(benchmark::State& state) {
    show(state, Deep);
}
void decodeError(benchmark::State& state) {
    show(state, Decode);
}

QTranslator* english = nullptr;

void chineseWindow(benchmark::State& state) {
    QCoreApplication::removeTranslator(english);
    show(state, Deep);
    QCoreApplication::installTranslator(english);
}

}  // namespace

BENCHMARK(transportError)->Name("CoreText/transport_error");
BENCHMARK(nodeOwnChinese)->Name("CoreText/node_own_chinese");
BENCHMARK(plainRefusal)->Name("CoreText/refusal");
BENCHMARK(configError)->Name("CoreText/config_error_two_names");
BENCHMARK(decodeError)->Name("CoreText/decode_error");
BENCHMARK(chineseWindow)->Name("CoreText/config_error_chinese_window");

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTranslator translator;
    if (!translator.load(QStringLiteral(":/i18n/stakeboard_en.qm"))) {
        return 1;
    }
    english = &translator;
    QCoreApplication::installTranslator(&translator);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
