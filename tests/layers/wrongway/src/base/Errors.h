// Stands for the ground folder of the planted tree.
#pragma once
