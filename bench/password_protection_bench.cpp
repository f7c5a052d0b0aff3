// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// One saved password sealed and opened, as the login dialog does three times on activation.
#include "broker/password_protection.h"

#include <benchmark/benchmark.h>

namespace {

const QString Secret = QStringLiteral("DESKTOP-7Q2K9");
const QString Password = QStringLiteral("demo-pass-1234");

void BM_Encrypt_Text(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ombra::Encrypt_Text(Password, Secret));
}
BENCHMARK(BM_Encrypt_Text)->Unit(benchmark::kMillisecond);

void BM_Decrypt_Text(benchmark::State& state)
{
    const QString sealed = ombra::Encrypt_Text(Password, Secret).text;
    for (auto _ : state)
        benchmark::DoNotOptimize(ombra::Decrypt_Text(sealed, Secret));
}
BENCHMARK(BM_Decrypt_Text)->Unit(benchmark::kMillisecond);

// A legacy value: rejected before any key is derived, then shifted back.
void BM_Decrypt_Text_legacy(benchmark::State& state)
{
    const QString legacy = ombra::Shift_Text(u"SET", Password);
    for (auto _ : state)
        benchmark::DoNotOptimize(ombra::Decrypt_Text(legacy, Secret));
}
BENCHMARK(BM_Decrypt_Text_legacy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
