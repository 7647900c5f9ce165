// Lookups in the disk cache as a page of many pictures makes them: the
// cache holds N entries (pictures of one page) and each is looked up once
// per pass, as every visible picture asks again after each redraw. The time
// per lookup should not grow with N.
//
//   build/bench/cache_bench [benchmark flags]

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void CacheLookups(benchmark::State& state)
{
    enableTrace.store(0);
    const int n = int(state.range(0));
    Cache cache;
    std::vector<std::unique_ptr<Url>> urls;
    for (int i = 0; i < n; i++) {
        UrlQuery query;
        std::string location = "http://pictures.example/page/" + std::to_string(i) + ".png";
        query.SetUrl(location.c_str());
        urls.push_back(std::make_unique<Url>(&query, nullptr, Url::NoLookup{}));
        auto* r = new MemoryResource;
        auto* io = new BMallocIO;
        io->Write("png", 3);
        r->SetData(io);
        r->size = 3;
        r->SetMimeType("image/png");
        cache.AddResource(urls.back()->String(), r);
    }
    for (auto _ : state) {
        for (const auto& url : urls)
            benchmark::DoNotOptimize(cache.Find(url.get()));
    }
    state.SetItemsProcessed(state.iterations() * n);
    cache.ClearAll();
}

}   // namespace

BENCHMARK(CacheLookups)->Arg(300)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
