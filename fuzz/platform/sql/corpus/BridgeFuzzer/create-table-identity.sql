CREATE TABLE dbo.[Stay] (
[Id] Int IDENTITY (1, 1) NOT NULL,
[Room] varchar (4) COLLATE Latin1_General_CI_AS NOT NULL,
[M] nvarchar(MAX) NULL,
[T]  AS Id * 2,
CONSTRAINT [PK_Stay] PRIMARY KEY ([Room])) ON [Primary]