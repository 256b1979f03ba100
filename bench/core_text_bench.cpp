// CoreText with the English translation installed: what a card or a dialog pays to show an error in English,
// for a node's English transport error and a node's own Chinese error (outside text, never looked up), a plain
// refusal, a configuration error three texts deep holding two names, a reply refusal, and the hostile node
// texts of 375 KB and 1.86 MB (the sentence's words repeated) as a node's own error and as a name inside a
// sentence: the lookup cuts outside text before it converts it, so these cost what a short text costs.
// "Chinese" runs the deepest one with no translator, as the Chinese window does.
//   core_text_bench [--benchmark_filter=…]
#include <QCoreApplication>
#include <QTranslator>

#include <string>

#include <benchmark/benchmark.h>

#include "core/error.h"
#include "ui/helpers/core_text.h"

namespace {

using stakeboard::Error;
using stakeboard::Format;
using stakeboard::Text;

void show(benchmark::State& state, const Error& error) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(stakeboard::ui::CoreText(error));
    }
    state.counters["message_bytes"] = static_cast<double>(error.message.size());
}

Error deep() {
    return Error(Text(QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误（第%1行第%2列）：%3"), 8, 15,
                      Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"),
                           std::string("节点 17"), 5, std::string("备用 3"))));
}

std::string hostile(size_t middle) {
    std::string text = "节点“";
    for (size_t i = 0; i < middle; ++i) {
        text += "”的地址与第";
    }
    for (size_t i = 0; i < 1000; ++i) {
        text += "行的节点“";
    }
    return text + "”相同";
}

Error hostileName(size_t middle) {
    return Error(Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"), hostile(middle), 2,
                      std::string("b")));
}

void transportError(benchmark::State& state) {
    show(state,
         Error(std::string("Failed to connect to 127.0.0.1 port 20001 after 0 ms: Couldn't connect to serverOffline")));
}
void nodeOwnChinese(benchmark::State& state) {
    show(state, Error(std::string("余额不足，无法完成转账：请先检查账户")));
}
void plainRefusal(benchmark::State& state) {
    show(state, Error(Text(QT_TRANSLATE_NOOP("CoreText", "节点已存在"))));
}
void configError(benchmark::State& state) {
    show(state, deep());
}
void decodeError(benchmark::State& state) {
    show(state, Error(Text(QT_TRANSLATE_NOOP("CoreText", "回复格式错误：\"%1\" 应为%2，收到%3 %4"),
                           std::string("CurrentBlock"),
                           Format(QT_TRANSLATE_NOOP("CoreText", "0 到 18446744073709551615 之间的整数")),
                           Format(QT_TRANSLATE_NOOP("CoreText", "文本")), std::string("\"12x\""))));
}
void hostileOwn(benchmark::State& state) {
    show(state, Error(hostile(static_cast<size_t>(state.range(0)))));
}
void hostileInside(benchmark::State& state) {
    show(state, hostileName(static_cast<size_t>(state.range(0))));
}

QTranslator* english = nullptr;

void chineseWindow(benchmark::State& state) {
    QCoreApplication::removeTranslator(english);
    show(state, deep());
    QCoreApplication::installTranslator(english);
}

}  // namespace

BENCHMARK(transportError)->Name("CoreText/transport_error");
BENCHMARK(nodeOwnChinese)->Name("CoreText/node_own_chinese");
BENCHMARK(plainRefusal)->Name("CoreText/refusal");
BENCHMARK(configError)->Name("CoreText/config_error_two_names");
BENCHMARK(decodeError)->Name("CoreText/decode_error");
// 20,000 and 100,000 repeats: 375 KB and 1.86 MB.
BENCHMARK(hostileOwn)->Name("CoreText/hostile_node_error")->Arg(20000)->Arg(100000);
BENCHMARK(hostileInside)->Name("CoreText/hostile_name_inside")->Arg(20000)->Arg(100000);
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
