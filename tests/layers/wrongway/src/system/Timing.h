// Stands for a folder above the form library.
#pragma once
