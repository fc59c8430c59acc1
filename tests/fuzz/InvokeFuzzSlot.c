/* Every function-table slot of the fuzzed object: accepts whatever a
   dispatch call passes in registers and succeeds. C, so the call through a
   table entry of another declared type is an ordinary call in the ABI. */
unsigned long long QuilletFuzzSlot(void) { return 0; }
