IF OBJECTPROPERTY(object_id('IX'), N'IsConstraint') = 1  ALTER TABLE [T] DROP CONSTRAINT [IX]  ELSE DROP INDEX [T].[IX] 
if not exists (select * from sysobjects where id = object_id(N'[ScriptsOnce]')) begin CREATE TABLE [ScriptsOnce] ([FileName] [varchar] (50) NOT NULL) ON [PRIMARY] end
IF EXISTS(SELECT * FROM [T]) INSERT INTO dbo.[Tmp_T] ([A]) SELECT [A] FROM [T] WITH (TABLOCKX)
CREATE UNIQUE NONCLUSTERED INDEX [IX] ON [T] ([A] DESC) WITH FILLFACTOR = 90 ON [Primary]