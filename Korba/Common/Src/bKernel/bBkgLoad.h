// The background loader.
#pragma once

void bKernelInitBkgLoad();
void bKernelShutdownBkgLoad();
void bUpdateBkgLoad();
