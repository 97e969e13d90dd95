# One module per outside service; world.py loads every *.py here not starting with "_".
