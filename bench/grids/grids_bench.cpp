// Grid path search against a reference A* (Boost Graph's astar_search over
// an adjacency_list of the same window cells): a 40 x 40 window with random
// walls, the same 1,000 start and goal pairs on both sides. The reference
// graph holds the same steps as the grid search (8 neighbours, no diagonal
// beside a wall, no step into a wall) weighted by the same cell costs
// (10 x the two cells' values, plus one per step), with a Manhattan estimate;
// both sides must agree on which pairs have a path. Each side first runs on
// its own; then rounds of one block of all pairs per side, the order
// reversed every round, give the ratio line.

#include <benchmark/benchmark.h>

#include "support/BenchSupport.h"

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "collision/GRIcompute.h"
#include "collision/GRIload.h"
#include "engine/OBJects/OBJmemory.h"

namespace
{
constexpr int kSide = 40;
constexpr int kPairs = 1000;

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

struct Fixture
{
    GRID_tdst_Grid* grid = nullptr;
    std::vector<uint8_t> cells;
    std::vector<std::pair<int, int>> pairs;
    Graph graph{kSide * kSide};
    std::vector<Vertex> pred;
    std::vector<float> dist;
    std::vector<MATH_tdst_Vector> out;

    Fixture()
    {
        std::mt19937 rng(40);
        cells.resize(kSide * kSide);
        for (uint8_t& c : cells) c = rng() % 100 < 22 ? 0x20 : uint8_t(rng() % 4);
        grid = OBJ_New<GRID_tdst_Grid>();
        grid->w_GroupsX = grid->w_GroupsY = grid->w_WindowW = grid->w_WindowH = 5;
        grid->c_GroupSize = 8;
        grid->pul_GroupTable = static_cast<uint32_t*>(OBJ_p_Alloc(25 * 4));
        std::fill(grid->pul_GroupTable, grid->pul_GroupTable + 25, 0xFFFFFFFFu);
        grid->ppuc_RunTimeBlocks = static_cast<uint8_t**>(OBJ_p_Alloc(25 * sizeof(void*)));
        grid->puc_Cells = static_cast<uint8_t*>(OBJ_p_Alloc(kSide * kSide));
        grid->pst_Cells = static_cast<GRID_tdst_Cell*>(OBJ_p_Alloc(kSide * kSide * sizeof(GRID_tdst_Cell)));
        std::copy(cells.begin(), cells.end(), grid->puc_Cells);
        static const int d[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        auto wall = [&](int x, int y) { return (cells[size_t(y * kSide + x)] & 0x20) != 0; };
        auto weights = boost::get(boost::edge_weight, graph);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (const auto& s : d)
                {
                    const int nx = x + s[0], ny = y + s[1];
                    if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide || wall(nx, ny)) continue;
                    if (s[0] && s[1] && (wall(x + s[0], y) || wall(x, y + s[1]))) continue;
                    const float w = 1.0f + 10.0f * float((cells[size_t(y * kSide + x)] & 0x3F) +
                                                         (cells[size_t(ny * kSide + nx)] & 0x3F));
                    auto e = boost::add_edge(Vertex(y * kSide + x), Vertex(ny * kSide + nx), graph).first;
                    weights[e] = w;
                }
        while (pairs.size() < kPairs)
        {
            const int a = int(rng() % (kSide * kSide)), b = int(rng() % (kSide * kSide));
            if (!(cells[size_t(a)] & 0x20) && !(cells[size_t(b)] & 0x20) && a != b) pairs.push_back({a, b});
        }
        pred.resize(kSide * kSide);
        dist.resize(kSide * kSide);
        out.resize(kSide * kSide);
    }
    ~Fixture() { GRID_Destroy(grid); }

    /// Our side: the number of pairs with a path and the points written.
    std::pair<int, long> RunGrid()
    {
        int found = 0;
        long points = 0;
        for (auto [a, b] : pairs)
        {
            const MATH_tdst_Vector s{float(a % kSide) + 0.5f, float(a / kSide) + 0.5f, 0.0f};
            const MATH_tdst_Vector g{float(b % kSide) + 0.5f, float(b / kSide) + 0.5f, 0.0f};
            const int32_t n = GRID_ComputeShortWay(nullptr, grid, grid, &s, &g, out.data(), 0, 0, 1e6f, 1000, kSide * kSide);
            found += n > 0;
            points += n;
        }
        return {found, points};
    }

    struct Found
    {
    };
    struct GoalVisitor : boost::default_astar_visitor
    {
        Vertex goal;
        explicit GoalVisitor(Vertex g) : goal(g) {}
        void examine_vertex(Vertex u, const Graph&)
        {
            if (u == goal) throw Found{};
        }
    };
    struct Manhattan : boost::astar_heuristic<Graph, float>
    {
        Vertex goal;
        explicit Manhattan(Vertex g) : goal(g) {}
        float operator()(Vertex u) const
        {
            return float(std::abs(int(u % kSide) - int(goal % kSide)) + std::abs(int(u / kSide) - int(goal / kSide)));
        }
    };

    /// Reference side: the number of pairs with a path and the path cells.
    std::pair<int, long> RunGraph()
    {
        int found = 0;
        long points = 0;
        for (auto [a, b] : pairs)
        {
            try
            {
                boost::astar_search(graph, Vertex(a), Manhattan(Vertex(b)),
                                    boost::predecessor_map(pred.data()).distance_map(dist.data()).visitor(GoalVisitor(Vertex(b))));
            }
            catch (const Found&)
            {
                ++found;
                for (Vertex v = Vertex(b); v != Vertex(a); v = pred[v]) ++points;
                ++points;
            }
        }
        return {found, points};
    }
};

Fixture& TheFixture()
{
    static Fixture f;
    return f;
}

void BM_GridComputeShortWay(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.RunGrid());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_GridComputeShortWay)->Unit(benchmark::kMillisecond);

void BM_BoostAStar(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.RunGraph());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_BoostAStar)->Unit(benchmark::kMillisecond);

void Compare(int rounds)
{
    Fixture& f = TheFixture();
    std::pair<int, long> results[2];
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {},
                                       [&](size_t side) { results[side] = side == 0 ? f.RunGrid() : f.RunGraph(); });
    if (results[0].first != results[1].first)
    {
        std::fprintf(stderr, "grids: the sides disagree on the pairs with a path (%d against %d)\n", results[0].first,
                     results[1].first);
        std::exit(1);
    }
    std::printf("grid path search: %d of %d pairs joined; %.1f us a search, Boost Graph A* %.1f us\n",
                results[0].first, kPairs, r.MedianWall(0) / kPairs * 1e6, r.MedianWall(1) / kPairs * 1e6);
    bench::PrintRatio("grids path search 40 x 40: GRID_ComputeShortWay / Boost Graph astar_search", r.Ratios(0, 1), 1.0);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    return 0;
}
