#pragma once
// What main does before the first benchmark, for benchmarks that need it then.

// The private system bus of the network benchmarks, when the run's filter takes one of them: a
// process reaches one system bus, the first it connects to.
void startNetworkBusFirst();
