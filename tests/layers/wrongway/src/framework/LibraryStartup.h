// Stands for the start-up table, far above the form library.
#pragma once
