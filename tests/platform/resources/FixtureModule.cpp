// A module with its own resource table; its address identifies it.
extern "C" const void* ResourceFixtureModuleAddress() {
    return reinterpret_cast<const void*>(&ResourceFixtureModuleAddress);
}
